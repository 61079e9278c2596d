#pragma once
// The ONVIF answers with content, built from a device description into the generated response
// types. Each answer is made for one request in the request's own runtime context and reads
// only the description it is given.
#include <ctime>
#include <string>

#include "OnvifDeviceConfig.h"
#include "soapH.h"

// What the service objects answer one connection from: the description copied when it was
// accepted, and the wall clock the date-and-time answer reads.
struct OnvifAnswerContext {
    OnvifDeviceConfig config;
    std::time_t (*now)() = nullptr;
    void* connection = nullptr;   // the SOAP thread's record of the connection
};

void AnswerDeviceInformation(const OnvifDeviceConfig& c, _tds__GetDeviceInformationResponse& r);
void AnswerScopes(soap* s, const OnvifDeviceConfig& c, _tds__GetScopesResponse& r);
void AnswerCapabilities(soap* s, const OnvifDeviceConfig& c, _tds__GetCapabilitiesResponse& r);
void AnswerSystemDateAndTime(soap* s, std::time_t now, _tds__GetSystemDateAndTimeResponse& r);
void AnswerVideoSources(soap* s, const OnvifDeviceConfig& c, _trt__GetVideoSourcesResponse& r);
tt__Profile* MakeProfile(soap* s, const OnvifDeviceConfig& c, const char* name, int govLength);
void AnswerStreamUri(soap* s, const OnvifDeviceConfig& c, _trt__GetStreamUriResponse& r);
