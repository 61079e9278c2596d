/*
 * Fills the gSOAP response structures for the ONVIF device and media requests from one
 * OnvifDeviceConfig and fixed values. Nested objects come from the soap_new_ functions, so the
 * soap context owns them: nothing here is deleted, and an answer must be sent before that context
 * is cleaned up. The answers refer to each other through tokens and the encoded device name, so a
 * change to one of these has to be made wherever it appears.
 */
#include "OnvifAnswers.h"


namespace {

const char kScopePrefix[] = "onvif://www.onvif.org/";

std::string ServiceAddress(const OnvifDeviceConfig& c)
{
    return "http://" + FirstHostAddress(c) + ":" + std::to_string(c.port) + "/onvif/services";
}

tt__Scope* MakeScope(soap* s, const std::string& item)
{
    auto* scope = soap_new_tt__Scope(s);
    // Fixed marks the scope as part of the device, which a client cannot remove or replace, unlike
    // a configurable one.
    scope->ScopeDef = tt__ScopeDefinition__Fixed;
    scope->ScopeItem = item;
    return scope;
}

tt__VideoResolution* MakeResolution(soap* s, const OnvifDeviceConfig& c)
{
    auto* res = soap_new_tt__VideoResolution(s);
    res->Width = c.width;
    res->Height = c.height;
    return res;
}

}  // namespace

void AnswerDeviceInformation(const OnvifDeviceConfig& c, _tds__GetDeviceInformationResponse& r)
{
    r.Manufacturer = "Dorvanta";
    // The name goes out as it is here; only the scope and the stream address, where it becomes
    // part of a URI, use EncodedDeviceName.
    r.Model = c.name;
    r.FirmwareVersion = "1.1";
    r.SerialNumber = "12345678";
    r.HardwareId = "123456";
}

void AnswerScopes(soap* s, const OnvifDeviceConfig& c, _tds__GetScopesResponse& r)
{
    // The prefix already ends in a slash, so the parts begin without one. The std::string is
    // needed because two character arrays cannot be joined with +.
    r.Scopes.push_back(MakeScope(s, std::string(kScopePrefix) + "type/video_encoder"));
    r.Scopes.push_back(MakeScope(s, std::string(kScopePrefix) + "location/building/headquarter"));
    r.Scopes.push_back(MakeScope(s, std::string(kScopePrefix) + "name/" + EncodedDeviceName(c)));
}

void AnswerCapabilities(soap* s, const OnvifDeviceConfig& c, _tds__GetCapabilitiesResponse& r)
{
    // One endpoint answers for every service, so device, events, imaging, media and PTZ all
    // advertise this same address.
    const std::string xaddr = ServiceAddress(c);
    auto* caps = soap_new_tt__Capabilities(s);

    auto* device = soap_new_tt__DeviceCapabilities(s);
    device->XAddr = xaddr;
    // Nested sections are pointers, so each has to be allocated before its flags are set.
    device->Network = soap_new_tt__NetworkCapabilities(s);
    device->Network->IPFilter = true;
    device->Network->ZeroConfiguration = true;
    device->Network->IPVersion6 = false;
    device->Network->DynDNS = false;
    device->System = soap_new_tt__SystemCapabilities(s);
    device->System->DiscoveryResolve = true;
    device->System->DiscoveryBye = false;
    device->System->RemoteDiscovery = true;
    device->System->SystemBackup = false;
    device->System->SystemLogging = false;
    device->System->FirmwareUpgrade = false;
    auto* version = soap_new_tt__OnvifVersion(s);
    version->Major = 1;
    version->Minor = 0;
    device->System->SupportedVersions.push_back(version);
    caps->Device = device;

    caps->Events = soap_new_tt__EventCapabilities(s);
    caps->Events->XAddr = xaddr;
    caps->Events->WSSubscriptionPolicySupport = false;
    caps->Events->WSPullPointSupport = false;
    caps->Events->WSPausableSubscriptionManagerInterfaceSupport = false;

    caps->Imaging = soap_new_tt__ImagingCapabilities(s);
    caps->Imaging->XAddr = xaddr;

    caps->Media = soap_new_tt__MediaCapabilities(s);
    caps->Media->XAddr = xaddr;
    caps->Media->StreamingCapabilities = soap_new_tt__RealTimeStreamingCapabilities(s);
    caps->Media->StreamingCapabilities->RTPMulticast = true;
    // gSOAP writes an underscore of an XML name as _USCORE, so this is RTP_TCP and the next one is
    // RTP_RTSP_TCP.
    caps->Media->StreamingCapabilities->RTP_USCORETCP = true;
    caps->Media->StreamingCapabilities->RTP_USCORERTSP_USCORETCP = false;

    caps->PTZ = soap_new_tt__PTZCapabilities(s);
    caps->PTZ->XAddr = xaddr;
    r.Capabilities = caps;
}

void AnswerSystemDateAndTime(soap* s, std::time_t now, _tds__GetSystemDateAndTimeResponse& r)
{
    std::tm utc{};
    // The _r form fills the caller's own tm, so soap threads answering at the same time do not
    // share a buffer.
    gmtime_r(&now, &utc);
    auto* dt = soap_new_tt__SystemDateTime(s);
    dt->DateTimeType = tt__SetDateTimeType__Manual;
    dt->DaylightSavings = false;
    // Only the UTC time is filled in; the time zone and local time stay unset, so a client has to
    // convert for itself.
    dt->UTCDateTime = soap_new_tt__DateTime(s);
    dt->UTCDateTime->Time = soap_new_tt__Time(s);
    dt->UTCDateTime->Time->Hour = utc.tm_hour;
    dt->UTCDateTime->Time->Minute = utc.tm_min;
    dt->UTCDateTime->Time->Second = utc.tm_sec;
    dt->UTCDateTime->Date = soap_new_tt__Date(s);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1. The day already
    // starts at 1.
    dt->UTCDateTime->Date->Year = utc.tm_year + 1900;
    dt->UTCDateTime->Date->Month = utc.tm_mon + 1;
    dt->UTCDateTime->Date->Day = utc.tm_mday;
    r.SystemDateAndTime = dt;
}

void AnswerVideoSources(soap* s, const OnvifDeviceConfig& c, _trt__GetVideoSourcesResponse& r)
{
    auto* source = soap_new_tt__VideoSource(s);
    // MakeProfile names this source by the same "0" in SourceToken; the two must stay equal for a
    // client to match a profile to its source.
    source->token = "0";
    source->Framerate = static_cast<float>(c.frameRate);
    source->Resolution = MakeResolution(s, c);
    r.VideoSources.push_back(source);
}

// Builds a profile owned by the soap context and returns it without attaching it, so the caller
// has to put it into its response. Only the name and the GOP length are the caller's choice; size,
// frame rate and bit rate come from the configuration, and the rest is fixed.
tt__Profile* MakeProfile(soap* s, const OnvifDeviceConfig& c, const char* name, int govLength)
{
    auto* p = soap_new_tt__Profile(s);
    p->token = "mobile_h264";
    p->Name = name;

    auto* vsc = soap_new_tt__VideoSourceConfiguration(s);
    vsc->Name = "user0";
    vsc->UseCount = 0;
    vsc->token = "0";
    vsc->SourceToken = "0";
    vsc->Bounds = soap_new_tt__IntRectangle(s);
    vsc->Bounds->x = vsc->Bounds->y = vsc->Bounds->width = vsc->Bounds->height = -1;
    p->VideoSourceConfiguration = vsc;

    auto* vec = soap_new_tt__VideoEncoderConfiguration(s);
    vec->Name = "mobile h264";
    vec->UseCount = 0;
    vec->token = "mobile_h264";
    vec->Encoding = tt__VideoEncoding__H264;
    vec->Resolution = MakeResolution(s, c);
    vec->Quality = 80;
    vec->RateControl = soap_new_tt__VideoRateControl(s);
    vec->RateControl->FrameRateLimit = c.frameRate;
    vec->RateControl->EncodingInterval = 0;
    vec->RateControl->BitrateLimit = c.bitRate;
    vec->H264 = soap_new_tt__H264Configuration(s);
    vec->H264->GovLength = govLength;
    vec->H264->H264Profile = tt__H264Profile__Baseline;
    vec->Multicast = soap_new_tt__MulticastConfiguration(s);
    vec->Multicast->Address = soap_new_tt__IPAddress(s);
    vec->Multicast->Address->Type = tt__IPType__IPv4;
    vec->Multicast->Address->IPv4Address = "0.0.0.0";
    vec->Multicast->Port = 0;
    vec->Multicast->TTL = 5;
    vec->Multicast->AutoStart = false;
    vec->SessionTimeout = OnvifDuration(60);
    p->VideoEncoderConfiguration = vec;
    return p;
}

void AnswerStreamUri(soap* s, const OnvifDeviceConfig& c, _trt__GetStreamUriResponse& r)
{
    auto* uri = soap_new_tt__MediaUri(s);
    // A configured RTSP host wins, since the server may listen on that address alone; otherwise
    // the host's first address is used, as for the service address.
    const std::string host = c.rtspHost.empty() ? FirstHostAddress(c) : c.rtspHost;
    // The path has to be the one the stream is mounted under. Port 8554 and the encoded name Lane1
    // give an address ending in :8554/Lane1.
    uri->Uri = "rtsp://" + host + ":" + std::to_string(c.rtspPort) + "/" + EncodedDeviceName(c);
    // Both flags false tell the client that it may keep the address for later connections and
    // after a restart of the device.
    uri->InvalidAfterConnect = false;
    uri->InvalidAfterReboot = false;
    uri->Timeout = OnvifDuration(1000);
    r.MediaUri = uri;
}
