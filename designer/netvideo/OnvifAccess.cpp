#include "OnvifAccess.h"

#include "soapH.h"
#include "wsseapi.h"

namespace {

// What ONVIF clients ask before they authenticate (the clock for the digest's created time,
// and where the services are).
const char* const kOpenOperations[] = {"tds:GetSystemDateAndTime", "tds:GetCapabilities", "tds:GetServices"};

bool OpenOperation(soap* s)
{
    if (soap_peek_element(s)) return false;
    for (const char* op : kOpenOperations)
        if (!soap_match_tag(s, s->tag, op)) return true;
    return false;
}

bool TokenValid(soap* s, const OnvifCredentials& c)
{
    const _wsse__UsernameToken* token = soap_wsse_UsernameToken(s, nullptr);
    if (!token || !token->Username || c.user != token->Username) return false;
    return soap_wsse_verify_Password(s, c.password.c_str()) == SOAP_OK;
}

}  // namespace

bool OnvifRequestAllowed(soap* s, const OnvifCredentials& c)
{
    if (c.user.empty()) return true;
    if (OpenOperation(s) || TokenValid(s, c)) {
        s->error = SOAP_OK;
        return true;
    }
    // The plug-in's own fault (wsse:FailedAuthentication) gives way to the one ONVIF names.
    soap_sender_fault_subcode(s, "ter:NotAuthorized", "Sender not Authorized", nullptr);
    return false;
}

int OnvifActionNotSupported(soap* s)
{
    return soap_receiver_fault_subcode(s, "ter:ActionNotSupported", "Optional Action Not Implemented", nullptr);
}
