/*
 * Connects the generated gSOAP service classes to the functions that build the answers. The SOAP
 * thread makes the four service objects for a connection and tries their dispatch in turn; the
 * matching one calls a method here with the parsed request and a response to fill. A method with
 * content fetches the connection's context through the runtime's user pointer, lets an answer
 * function fill the response and returns SOAP_OK, on which the generated code sends it. The
 * remaining operations are one-line definitions stamped out by two macros. No method keeps state
 * between requests.
 */
#include "OnvifAccess.h"
#include "OnvifAnswers.h"
#include "soapDeviceBindingService.h"
#include "soapDisplayBindingService.h"
#include "soapEventBindingService.h"
#include "soapMediaBindingService.h"

// The operations of the four generated service classes. The answers with content read the
// description of the thread's answer context; the operations that would change the device's
// users, access, network or state answer that they are not supported (an empty success would
// tell a recorder that, say, a password was set); every other operation reads its request and
// answers an empty success, changing nothing.

namespace {

// The user pointer is a bare void*, so this cast is right only while the SOAP thread stores
// exactly an OnvifAnswerContext there; its Accept does so before a connection can be served. The
// context lives inside the connection record, which the worker keeps until the request is
// finished, so the reference holds for the whole operation. It is const and refers to the
// connection's own copy of the description, so the operations read it without a lock, and a video
// size set meanwhile shows up on later connections.
const OnvifAnswerContext& Context(soap* s) { return *static_cast<const OnvifAnswerContext*>(s->user); }

}  // namespace

// Like the other methods here, this one checks no credentials: the SOAP thread has done that once,
// before dispatch. A new operation needs no check of its own as long as it is reached by that
// path.
int DeviceBindingService::GetDeviceInformation(_tds__GetDeviceInformation*, _tds__GetDeviceInformationResponse& r)
{
    // This answer function takes no runtime context, unlike the others, and works from the
    // description and the response alone.
    AnswerDeviceInformation(Context(soap).config, r);
    return SOAP_OK;
}

int DeviceBindingService::GetScopes(_tds__GetScopes*, _tds__GetScopesResponse& r)
{
    // The runtime context goes along so that what the answer points to can belong to the request.
    // The SOAP thread releases that memory with soap_destroy and soap_end after the reply is sent,
    // so nothing made in it may be kept or deleted here.
    AnswerScopes(soap, Context(soap).config, r);
    return SOAP_OK;
}

int DeviceBindingService::GetCapabilities(_tds__GetCapabilities*, _tds__GetCapabilitiesResponse& r)
{
    // The addresses in this description were reordered for this client when it was accepted, so an
    // answer that takes the first one names the address the client reached, provided that address
    // is in the list.
    AnswerCapabilities(soap, Context(soap).config, r);
    return SOAP_OK;
}

int DeviceBindingService::GetSystemDateAndTime(_tds__GetSystemDateAndTime*, _tds__GetSystemDateAndTimeResponse& r)
{
    // The clock is read now, while the request is answered, and not when the connection was
    // accepted, so time spent waiting for a worker does not make the answer stale. The function
    // pointer is null by default and is called here unchecked; Accept sets it to the clock from
    // the options or else to the system clock. A context built elsewhere, in a test for example,
    // has to set it too.
    AnswerSystemDateAndTime(soap, Context(soap).now(), r);
    return SOAP_OK;
}

int MediaBindingService::GetVideoSources(_trt__GetVideoSources*, _trt__GetVideoSourcesResponse& r)
{
    // Width, height and frame rate come from the copied description, so they belong together even
    // if the video size changes during the request.
    AnswerVideoSources(soap, Context(soap).config, r);
    return SOAP_OK;
}

int MediaBindingService::GetProfile(_trt__GetProfile*, _trt__GetProfileResponse& r)
{
    // The request is not looked at: whichever profile token it carries, the answer is this one
    // profile, with a GOV length of 5. The response holds a bare pointer to an object made for
    // this request, so it must stay valid until the reply has been written, after this method has
    // returned.
    r.Profile = MakeProfile(soap, Context(soap).config, "mobile1", 5);
    return SOAP_OK;
}

int MediaBindingService::GetProfiles(_trt__GetProfiles*, _trt__GetProfilesResponse& r)
{
    // The response has a list here and a single pointer in GetProfile, so the profile is appended.
    // The list arrives empty and leaves with one entry, which differs from GetProfile's in name
    // and in its GOV length of 30.
    r.Profiles.push_back(MakeProfile(soap, Context(soap).config, "mobile h264", 30));
    return SOAP_OK;
}

int MediaBindingService::GetStreamUri(_trt__GetStreamUri*, _trt__GetStreamUriResponse& r)
{
    // The request's stream setup and profile token are not read, so each client of one device gets
    // its URI from the description alone: the device name, the RTSP port and the host to name in
    // it.
    AnswerStreamUri(soap, Context(soap).config, r);
    return SOAP_OK;
}

// Defines one operation that succeeds without content. The prefix and the operation name are
// pasted into the generated type names: (DeviceBindingService, tds, GetServices) gives
// DeviceBindingService::GetServices(_tds__GetServices*, _tds__GetServicesResponse&). The prefix
// therefore has to be the one of the service: tds for device, tev for events, trt for media and
// tls for display. Both parameters are unnamed, so the body cannot touch them and the response
// goes out as the dispatcher created it. The definition ends with its own brace, so a use takes no
// semicolon.
#define EMPTY_ANSWER(Service, prefix, Op) \
    int Service::Op(_##prefix##__##Op*, _##prefix##__##Op##Response&) { return SOAP_OK; }
// Takes the same arguments as EMPTY_ANSWER, so an operation moves from one kind to the other by
// changing the macro name alone. It returns the result of OnvifActionNotSupported in place of
// SOAP_OK, and the dispatcher passes that on to the SOAP thread as the outcome of the request. The
// soap in the body is the service object's own member, which is why the macro works only inside
// these classes.
#define NOT_SUPPORTED(Service, prefix, Op) \
    int Service::Op(_##prefix##__##Op*, _##prefix##__##Op##Response&) { return OnvifActionNotSupported(soap); }

// One row for each operation without content, grouped by service. Each operation a generated class
// declares needs exactly one definition: a missing one fails at link time, and a second one, such
// as a row left behind for a method written out above, fails to compile. To give an operation
// content, remove its row and write the method in the style of GetScopes.
EMPTY_ANSWER(DeviceBindingService, tds, GetServices)
EMPTY_ANSWER(DeviceBindingService, tds, GetServiceCapabilities)
EMPTY_ANSWER(DeviceBindingService, tds, SetSystemDateAndTime)
NOT_SUPPORTED(DeviceBindingService, tds, SetSystemFactoryDefault)
EMPTY_ANSWER(DeviceBindingService, tds, UpgradeSystemFirmware)
NOT_SUPPORTED(DeviceBindingService, tds, SystemReboot)
EMPTY_ANSWER(DeviceBindingService, tds, RestoreSystem)
EMPTY_ANSWER(DeviceBindingService, tds, GetSystemBackup)
EMPTY_ANSWER(DeviceBindingService, tds, GetSystemLog)
EMPTY_ANSWER(DeviceBindingService, tds, GetSystemSupportInformation)
EMPTY_ANSWER(DeviceBindingService, tds, SetScopes)
EMPTY_ANSWER(DeviceBindingService, tds, AddScopes)
EMPTY_ANSWER(DeviceBindingService, tds, RemoveScopes)
EMPTY_ANSWER(DeviceBindingService, tds, GetDiscoveryMode)
EMPTY_ANSWER(DeviceBindingService, tds, SetDiscoveryMode)
EMPTY_ANSWER(DeviceBindingService, tds, GetRemoteDiscoveryMode)
EMPTY_ANSWER(DeviceBindingService, tds, SetRemoteDiscoveryMode)
EMPTY_ANSWER(DeviceBindingService, tds, GetDPAddresses)
EMPTY_ANSWER(DeviceBindingService, tds, GetEndpointReference)
EMPTY_ANSWER(DeviceBindingService, tds, GetRemoteUser)
EMPTY_ANSWER(DeviceBindingService, tds, SetRemoteUser)
EMPTY_ANSWER(DeviceBindingService, tds, GetUsers)
NOT_SUPPORTED(DeviceBindingService, tds, CreateUsers)
NOT_SUPPORTED(DeviceBindingService, tds, DeleteUsers)
NOT_SUPPORTED(DeviceBindingService, tds, SetUser)
EMPTY_ANSWER(DeviceBindingService, tds, GetWsdlUrl)
EMPTY_ANSWER(DeviceBindingService, tds, SetDPAddresses)
EMPTY_ANSWER(DeviceBindingService, tds, GetHostname)
NOT_SUPPORTED(DeviceBindingService, tds, SetHostname)
EMPTY_ANSWER(DeviceBindingService, tds, SetHostnameFromDHCP)
EMPTY_ANSWER(DeviceBindingService, tds, GetDNS)
NOT_SUPPORTED(DeviceBindingService, tds, SetDNS)
EMPTY_ANSWER(DeviceBindingService, tds, GetNTP)
NOT_SUPPORTED(DeviceBindingService, tds, SetNTP)
EMPTY_ANSWER(DeviceBindingService, tds, GetDynamicDNS)
EMPTY_ANSWER(DeviceBindingService, tds, SetDynamicDNS)
EMPTY_ANSWER(DeviceBindingService, tds, GetNetworkInterfaces)
NOT_SUPPORTED(DeviceBindingService, tds, SetNetworkInterfaces)
EMPTY_ANSWER(DeviceBindingService, tds, GetNetworkProtocols)
EMPTY_ANSWER(DeviceBindingService, tds, SetNetworkProtocols)
EMPTY_ANSWER(DeviceBindingService, tds, GetNetworkDefaultGateway)
NOT_SUPPORTED(DeviceBindingService, tds, SetNetworkDefaultGateway)
EMPTY_ANSWER(DeviceBindingService, tds, GetZeroConfiguration)
EMPTY_ANSWER(DeviceBindingService, tds, SetZeroConfiguration)
EMPTY_ANSWER(DeviceBindingService, tds, GetIPAddressFilter)
NOT_SUPPORTED(DeviceBindingService, tds, SetIPAddressFilter)
NOT_SUPPORTED(DeviceBindingService, tds, AddIPAddressFilter)
EMPTY_ANSWER(DeviceBindingService, tds, RemoveIPAddressFilter)
EMPTY_ANSWER(DeviceBindingService, tds, GetAccessPolicy)
NOT_SUPPORTED(DeviceBindingService, tds, SetAccessPolicy)
EMPTY_ANSWER(DeviceBindingService, tds, CreateCertificate)
EMPTY_ANSWER(DeviceBindingService, tds, GetCertificates)
EMPTY_ANSWER(DeviceBindingService, tds, GetCertificatesStatus)
EMPTY_ANSWER(DeviceBindingService, tds, SetCertificatesStatus)
EMPTY_ANSWER(DeviceBindingService, tds, DeleteCertificates)
EMPTY_ANSWER(DeviceBindingService, tds, GetPkcs10Request)
EMPTY_ANSWER(DeviceBindingService, tds, LoadCertificates)
EMPTY_ANSWER(DeviceBindingService, tds, GetClientCertificateMode)
EMPTY_ANSWER(DeviceBindingService, tds, SetClientCertificateMode)
EMPTY_ANSWER(DeviceBindingService, tds, GetRelayOutputs)
EMPTY_ANSWER(DeviceBindingService, tds, SetRelayOutputSettings)
EMPTY_ANSWER(DeviceBindingService, tds, SetRelayOutputState)
EMPTY_ANSWER(DeviceBindingService, tds, SendAuxiliaryCommand)
EMPTY_ANSWER(DeviceBindingService, tds, GetCACertificates)
EMPTY_ANSWER(DeviceBindingService, tds, LoadCertificateWithPrivateKey)
EMPTY_ANSWER(DeviceBindingService, tds, GetCertificateInformation)
EMPTY_ANSWER(DeviceBindingService, tds, LoadCACertificates)
EMPTY_ANSWER(DeviceBindingService, tds, CreateDot1XConfiguration)
EMPTY_ANSWER(DeviceBindingService, tds, SetDot1XConfiguration)
EMPTY_ANSWER(DeviceBindingService, tds, GetDot1XConfiguration)
EMPTY_ANSWER(DeviceBindingService, tds, GetDot1XConfigurations)
EMPTY_ANSWER(DeviceBindingService, tds, DeleteDot1XConfiguration)
EMPTY_ANSWER(DeviceBindingService, tds, GetDot11Capabilities)
EMPTY_ANSWER(DeviceBindingService, tds, GetDot11Status)
EMPTY_ANSWER(DeviceBindingService, tds, ScanAvailableDot11Networks)
EMPTY_ANSWER(DeviceBindingService, tds, GetSystemUris)
EMPTY_ANSWER(DeviceBindingService, tds, StartFirmwareUpgrade)
EMPTY_ANSWER(DeviceBindingService, tds, StartSystemRestore)

EMPTY_ANSWER(EventBindingService, tev, GetServiceCapabilities)
EMPTY_ANSWER(EventBindingService, tev, CreatePullPointSubscription)
EMPTY_ANSWER(EventBindingService, tev, GetEventProperties)

EMPTY_ANSWER(MediaBindingService, trt, GetServiceCapabilities)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioSources)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioOutputs)
EMPTY_ANSWER(MediaBindingService, trt, CreateProfile)
EMPTY_ANSWER(MediaBindingService, trt, AddVideoEncoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, AddVideoSourceConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, AddAudioEncoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, AddAudioSourceConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, AddPTZConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, AddVideoAnalyticsConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, AddMetadataConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, AddAudioOutputConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, AddAudioDecoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, RemoveVideoEncoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, RemoveVideoSourceConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, RemoveAudioEncoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, RemoveAudioSourceConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, RemovePTZConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, RemoveVideoAnalyticsConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, RemoveMetadataConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, RemoveAudioOutputConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, RemoveAudioDecoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, DeleteProfile)
EMPTY_ANSWER(MediaBindingService, trt, GetVideoSourceConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetVideoEncoderConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioSourceConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioEncoderConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetVideoAnalyticsConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetMetadataConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioOutputConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioDecoderConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetVideoSourceConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, GetVideoEncoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioSourceConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioEncoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, GetVideoAnalyticsConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, GetMetadataConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioOutputConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioDecoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, GetCompatibleVideoEncoderConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetCompatibleVideoSourceConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetCompatibleAudioEncoderConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetCompatibleAudioSourceConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetCompatibleVideoAnalyticsConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetCompatibleMetadataConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetCompatibleAudioOutputConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, GetCompatibleAudioDecoderConfigurations)
EMPTY_ANSWER(MediaBindingService, trt, SetVideoSourceConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, SetVideoEncoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, SetAudioSourceConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, SetAudioEncoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, SetVideoAnalyticsConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, SetMetadataConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, SetAudioOutputConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, SetAudioDecoderConfiguration)
EMPTY_ANSWER(MediaBindingService, trt, GetVideoSourceConfigurationOptions)
EMPTY_ANSWER(MediaBindingService, trt, GetVideoEncoderConfigurationOptions)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioSourceConfigurationOptions)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioEncoderConfigurationOptions)
EMPTY_ANSWER(MediaBindingService, trt, GetMetadataConfigurationOptions)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioOutputConfigurationOptions)
EMPTY_ANSWER(MediaBindingService, trt, GetAudioDecoderConfigurationOptions)
EMPTY_ANSWER(MediaBindingService, trt, GetGuaranteedNumberOfVideoEncoderInstances)
EMPTY_ANSWER(MediaBindingService, trt, StartMulticastStreaming)
EMPTY_ANSWER(MediaBindingService, trt, StopMulticastStreaming)
EMPTY_ANSWER(MediaBindingService, trt, SetSynchronizationPoint)
EMPTY_ANSWER(MediaBindingService, trt, GetSnapshotUri)

EMPTY_ANSWER(DisplayBindingService, tls, GetServiceCapabilities)
EMPTY_ANSWER(DisplayBindingService, tls, GetLayout)
EMPTY_ANSWER(DisplayBindingService, tls, SetLayout)
EMPTY_ANSWER(DisplayBindingService, tls, GetDisplayOptions)
EMPTY_ANSWER(DisplayBindingService, tls, GetPaneConfigurations)
EMPTY_ANSWER(DisplayBindingService, tls, GetPaneConfiguration)
EMPTY_ANSWER(DisplayBindingService, tls, SetPaneConfigurations)
EMPTY_ANSWER(DisplayBindingService, tls, SetPaneConfiguration)
EMPTY_ANSWER(DisplayBindingService, tls, CreatePaneConfiguration)
EMPTY_ANSWER(DisplayBindingService, tls, DeletePaneConfiguration)
