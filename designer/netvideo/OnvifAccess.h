#pragma once
// Who may use an ONVIF device: with a user set, every request but the few a client needs
// before it logs in carries a WS-Security UsernameToken of that user (PasswordText or
// PasswordDigest with its nonce and created time, checked by gSOAP's WS-Security plug-in).
// Without one, every request is served as it comes.
#include <string>

struct soap;

struct OnvifCredentials {
    std::string user;       // empty: no login
    std::string password;
};

// Called once the request's header is read and before its dispatch. False with the ONVIF fault
// env:Sender / ter:NotAuthorized set in the context when the request may not be served.
bool OnvifRequestAllowed(soap* s, const OnvifCredentials& credentials);

// The ONVIF fault env:Receiver / ter:ActionNotSupported, for operations that would change the
// device but do nothing here.
int OnvifActionNotSupported(soap* s);
