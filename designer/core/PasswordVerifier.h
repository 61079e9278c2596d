#pragma once
// Salted one-way verifiers of the designer's own login password:
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
#include <wx/string.h>
#include "DorvApi.h"

enum { PASSWORD_VERIFIER_ITERATIONS = 600000 };

// A verifier made with a fresh random 16-byte salt; empty when no random salt can be had.
DORV_API wxString MakePasswordVerifier(const wxString& password,
                                       int iterations = PASSWORD_VERIFIER_ITERATIONS);
// True when the text has the verifier's form (scheme, bounded work factor, salt, hash).
DORV_API bool IsPasswordVerifier(const wxString& verifier);
// True when the password gives the verifier's hash; the comparison takes constant time.
// A malformed verifier matches nothing.
DORV_API bool CheckPasswordVerifier(const wxString& verifier, const wxString& password);
