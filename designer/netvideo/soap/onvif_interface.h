// gSOAP interface of the ONVIF device service: soapcpp2 makes the binding from this file at
// build time. Element names, namespaces and element order follow the ONVIF 1.0 schemas and
// the device, events, media and display service descriptions; only what the answers write is
// declared. Requests are read loosely: unknown child elements are skipped, so an operation's
// parameters need no declaration. Imaging and PTZ have no binding, so their requests get the
// runtime's "not implemented" fault. The WS-Security header is declared (gSOAP's own), so a
// request that carries one marked mustUnderstand is served.

#import "wsa5.h"
#import "wsse.h"
#import "stlvector.h"

// The ONVIF fault subcodes (ter:NotAuthorized, ter:ActionNotSupported): the namespace is bound
// in every answer only when the binding declares something in it.
//gsoap ter schema namespace: http://www.onvif.org/ver10/error
typedef std::string ter__Subcode;

//gsoap tt schema namespace: http://www.onvif.org/ver10/schema
//gsoap tt schema elementForm: qualified
//gsoap tt schema attributeForm: unqualified

typedef std::string xsd__anyURI;
// Written by the answers in their own short form ("PT0H0M0.060S").
typedef std::string xsd__duration;
// The member decides the form, not this type: with @ in front it becomes an attribute of the
// element, as token does, and without it a child element, as SourceToken does. No length bound is
// declared, so the binding itself does not limit a token.
typedef std::string tt__ReferenceToken;
// The part before the double underscore selects the namespace bound above and the rest is the
// schema type's name. The element is named by the member, which here happens to be called Name as
// well.
typedef std::string tt__Name;

// The text sent is what follows the last double underscore, so tt__ScopeDefinition__Fixed is
// written as "Fixed". The numbers behind the constants do not reach the client, but renaming a
// constant changes the message.
enum tt__ScopeDefinition { tt__ScopeDefinition__Fixed, tt__ScopeDefinition__Configurable };
// JPEG comes first and is therefore 0, so a configuration that was only zeroed would announce
// JPEG. The encoding has to be set explicitly for an H.264 stream.
enum tt__VideoEncoding { tt__VideoEncoding__JPEG, tt__VideoEncoding__MPEG4, tt__VideoEncoding__H264 };
// These number from 0 to 3 and are not the profile numbers inside an H.264 stream, where Baseline
// is 66, Main 77, Extended 88 and High 100. Going from one to the other takes a mapping, not a
// cast.
enum tt__H264Profile { tt__H264Profile__Baseline, tt__H264Profile__Main, tt__H264Profile__Extended, tt__H264Profile__High };
// tt__IPAddress has a member for an IPv4 address only, so choosing IPv6 there would name a kind
// whose address cannot be written.
enum tt__IPType { tt__IPType__IPv4, tt__IPType__IPv6 };
// Tells the client how the clock is kept; it does not change how the time fields next to it are to
// be read.
enum tt__SetDateTimeType { tt__SetDateTimeType__Manual, tt__SetDateTimeType__NTP };

// Holds one scope URI per object, unlike DiscoveryScopes, which joins its URIs into one string
// with spaces. An answer with four scopes therefore needs four of these.
class tt__Scope {
    enum tt__ScopeDefinition ScopeDef 1;
    xsd__anyURI ScopeItem 1;
};

// The 1 after a member marks it as required, so a feature that is missing is stated as false and
// not left out. Members are written in the order they stand here, and moving one moves its
// element.
class tt__NetworkCapabilities {
    bool IPFilter 1;
    bool ZeroConfiguration 1;
    bool IPVersion6 1;
    bool DynDNS 1;
};

// Two whole numbers and not a decimal: a version written 2.10 is Major 2 and Minor 10, which
// differs from Major 2 and Minor 1. A leading zero is lost, so 02 is sent as 2.
class tt__OnvifVersion {
    int Major 1;
    int Minor 1;
};

// The vector has no list element around it: two entries give two SupportedVersions elements in a
// row, after the six flags. Its 1 means that at least one is expected, so an empty vector does not
// meet the declaration.
class tt__SystemCapabilities {
    bool DiscoveryResolve 1;
    bool DiscoveryBye 1;
    bool RemoteDiscovery 1;
    bool SystemBackup 1;
    bool SystemLogging 1;
    bool FirmwareUpgrade 1;
    std::vector<tt__OnvifVersion *> SupportedVersions 1;
};

// The answer is written after the handler has returned, so what Network and System point at has to
// live until then. Memory of the request's runtime context does; a local variable of the handler
// does not.
class tt__DeviceCapabilities {
    xsd__anyURI XAddr 1;
    tt__NetworkCapabilities *Network 1;
    tt__SystemCapabilities *System 1;
};

// WSPullPointSupport tells a client whether CreatePullPointSubscription of the events service is
// worth calling, so the flag and the handler of that operation have to agree.
class tt__EventCapabilities {
    xsd__anyURI XAddr 1;
    bool WSSubscriptionPolicySupport 1;
    bool WSPullPointSupport 1;
    bool WSPausableSubscriptionManagerInterfaceSupport 1;
};

// Declared although no imaging operation is, because tt__Capabilities marks its Imaging member as
// required and the block needs a type.
class tt__ImagingCapabilities {
    xsd__anyURI XAddr 1;
};

// In gSOAP names a single underscore stands for a hyphen and _USCORE for a real underscore.
// RTP_USCORETCP is thus written as RTP_TCP, and RTP_USCORERTSP_USCORETCP as RTP_RTSP_TCP; the
// plain spelling RTP_TCP would send RTP-TCP.
class tt__RealTimeStreamingCapabilities {
    bool RTPMulticast 1;
    bool RTP_USCORETCP 1;
    bool RTP_USCORERTSP_USCORETCP 1;
};

// XAddr is where a client sends its media requests, not the address of the stream; that one comes
// from GetStreamUri in tt__MediaUri.
class tt__MediaCapabilities {
    xsd__anyURI XAddr 1;
    tt__RealTimeStreamingCapabilities *StreamingCapabilities 1;
};

// Like the imaging block, this holds an address alone and exists to fill a required member of
// tt__Capabilities.
class tt__PTZCapabilities {
    xsd__anyURI XAddr 1;
};

// The blocks have to stay in this order, as the schema describes a sequence. The display service
// has operations below but no block here, so this answer has no place for its address.
class tt__Capabilities {
    tt__DeviceCapabilities *Device 1;
    tt__EventCapabilities *Events 1;
    tt__ImagingCapabilities *Imaging 1;
    tt__MediaCapabilities *Media 1;
    tt__PTZCapabilities *PTZ 1;
};

// Plain integers that the runtime does not check against a clock's range, so the values have to be
// valid when they are stored. The fields of a std::tm fit without a change.
class tt__Time {
    int Hour 1;
    int Minute 1;
    int Second 1;
};

// A std::tm has to be converted first, as it counts years from 1900 and months from 0: tm_year 100
// and tm_mon 0 become Year 2000 and Month 1. The day needs no change.
class tt__Date {
    int Year 1;
    int Month 1;
    int Day 1;
};

// Time comes before Date, against the usual habit; swapping the two members would swap the
// elements in the answer.
class tt__DateTime {
    tt__Time *Time 1;
    tt__Date *Date 1;
};

// Only the UTC time can be given. There is no member for a local time or a time zone, so the value
// stored has to come from gmtime-like conversion and not from local time, whatever DaylightSavings
// says.
class tt__SystemDateTime {
    enum tt__SetDateTimeType DateTimeType 1;
    bool DaylightSavings 1;
    tt__DateTime *UTCDateTime 1;
};

// Used by the video source and by the encoder configuration. If both point at one object within
// the same answer, the runtime can write the second as a reference to the first unless its context
// is in tree mode.
class tt__VideoResolution {
    int Width 1;
    int Height 1;
};

class tt__VideoSource {
    @tt__ReferenceToken token 1;
    float Framerate 1;
    tt__VideoResolution *Resolution 1;
};

// All four members are attributes, so the rectangle is one element without children, such as
// Bounds with x="0" y="0" width="704" height="576". Without the @ they would become child
// elements, which the schema does not expect.
class tt__IntRectangle {
    @int x 1;
    @int y 1;
    @int width 1;
    @int height 1;
};

// SourceToken links the configuration to its source, so it has to repeat the token of a
// tt__VideoSource; the token attribute is the configuration's own. Being an attribute, token does
// not take part in the element order, although it stands between two elements.
class tt__VideoSourceConfiguration {
    tt__Name Name 1;
    int UseCount 1;
    @tt__ReferenceToken token 1;
    tt__ReferenceToken SourceToken 1;
    tt__IntRectangle *Bounds 1;
};

// The three values work together: with an EncodingInterval of 1 each frame is encoded, and with 2
// every second one. An interval of 0 would have no meaning, so a zeroed object is not a usable
// default.
class tt__VideoRateControl {
    int FrameRateLimit 1;
    int EncodingInterval 1;
    int BitrateLimit 1;
};

// GovLength counts frames and not time: 50 at 25 frames a second places the key frames two seconds
// apart. A change of the frame rate alone therefore changes that time.
class tt__H264Configuration {
    int GovLength 1;
    enum tt__H264Profile H264Profile 1;
};

// Type and address have to agree. As IPv4Address is the only address member and is required, IPv4
// is the value that fits.
class tt__IPAddress {
    enum tt__IPType Type 1;
    std::string IPv4Address 1;
};

// The encoder configuration requires this block, so it has to be filled even for a device that
// sends no multicast. AutoStart is a separate statement from the address and port.
class tt__MulticastConfiguration {
    tt__IPAddress *Address 1;
    int Port 1;
    int TTL 1;
    bool AutoStart 1;
};

// Encoding and the H264 block have to match, since there is no block for the other encodings.
// Resolution, RateControl, H264 and Multicast are separate objects that all have to be supplied.
// SessionTimeout is a string, so the handler formats the duration itself and the runtime does not
// check it.
class tt__VideoEncoderConfiguration {
    tt__Name Name 1;
    int UseCount 1;
    @tt__ReferenceToken token 1;
    enum tt__VideoEncoding Encoding 1;
    tt__VideoResolution *Resolution 1;
    float Quality 1;
    tt__VideoRateControl *RateControl 1;
    tt__H264Configuration *H264 1;
    tt__MulticastConfiguration *Multicast 1;
    xsd__duration SessionTimeout 1;
};

// The root of the tree a media client reads: a profile joins one source configuration with one
// encoder configuration. GetProfile and GetProfiles both answer with this class, so a member added
// here shows up in both.
class tt__Profile {
    @tt__ReferenceToken token 1;
    tt__Name Name 1;
    tt__VideoSourceConfiguration *VideoSourceConfiguration 1;
    tt__VideoEncoderConfiguration *VideoEncoderConfiguration 1;
};

// The runtime escapes a string for XML but does not percent-encode it, so Uri has to be a finished
// address: the stream "Gate 1" has to appear with the path "/Gate%201", as StreamPath makes it, or
// the client asks for a path that is not served.
class tt__MediaUri {
    xsd__anyURI Uri 1;
    bool InvalidAfterConnect 1;
    bool InvalidAfterReboot 1;
    xsd__duration Timeout 1;
};

// The answers with content.
class _tds__GetDeviceInformation { };
// A value left empty is still a required element and is sent without text, so a client sees a
// blank entry and not a missing one.
class _tds__GetDeviceInformationResponse {
    std::string Manufacturer 1;
    std::string Model 1;
    std::string FirmwareVersion 1;
    std::string SerialNumber 1;
    std::string HardwareId 1;
};
// The leading underscore marks an element that stands directly in the message body, in contrast to
// the tt__ classes, which are types used by members. Dropping it would turn the class into a
// schema type.
class _tds__GetScopes { };
// Entries are pointers, and each is written as one Scopes element holding its ScopeDef and
// ScopeItem. The 1 asks for at least one.
class _tds__GetScopesResponse {
    std::vector<tt__Scope *> Scopes 1;
};
// A client can name the category it wants, but the element is not declared and is skipped. The
// handler cannot tell which was asked for and has the whole set as its only general answer.
class _tds__GetCapabilities { };
// One pointer leads to the whole tree of blocks, so a handler builds it from the bottom up: the
// small objects first, then the block that points at them, then this.
class _tds__GetCapabilitiesResponse {
    tt__Capabilities *Capabilities 1;
};
class _tds__GetSystemDateAndTime { };
// The answer's name differs from its member only by the ending, and the tt type inside has a third
// name, SystemDateTime. The member name is the one the client sees as the element.
class _tds__GetSystemDateAndTimeResponse {
    tt__SystemDateTime *SystemDateAndTime 1;
};
class _trt__GetVideoSources { };
// The 0 makes the list optional: an empty vector writes no VideoSources element and is a valid
// answer, whereas Scopes above needs an entry.
class _trt__GetVideoSourcesResponse {
    std::vector<tt__VideoSource *> VideoSources 0;
};
// The profile token of the request is not declared, so the handler does not learn which profile
// was asked for. That is enough for a device with one profile; several would need the token as a
// member here.
class _trt__GetProfile { };
// A single pointer and not a vector, which is the difference from GetProfiles; an unknown profile
// can be reported only by a fault.
class _trt__GetProfileResponse {
    tt__Profile *Profile 1;
};
class _trt__GetProfiles { };
// The member is plural but stands for one profile: two entries give two Profiles elements. No
// entry is allowed here.
class _trt__GetProfilesResponse {
    std::vector<tt__Profile *> Profiles 0;
};
// Both the profile token and the wanted transport are skipped when the request is read, so the
// answer cannot depend on them.
class _trt__GetStreamUri { };
// MediaUri is required, so a device without a stream has to return a fault and not an answer with
// a null pointer.
class _trt__GetStreamUriResponse {
    tt__MediaUri *MediaUri 1;
};

// Device service: DeviceBinding
//gsoap tds service name: DeviceBinding
//gsoap tds service namespace: http://www.onvif.org/ver10/device/wsdl
//gsoap tds service style: document
//gsoap tds service encoding: literal
//gsoap tds schema namespace: http://www.onvif.org/ver10/device/wsdl
//gsoap tds schema elementForm: qualified
//gsoap tds schema attributeForm: unqualified
int __tds__GetDeviceInformation(_tds__GetDeviceInformation *tds__GetDeviceInformation, _tds__GetDeviceInformationResponse &tds__GetDeviceInformationResponse);
// The leading double underscore keeps the operation's own name out of the message: the body holds
// the request element itself. The pointer is the request as read and the reference in last place
// is the answer to fill. The int is a status, SOAP_OK or an error, and is not part of the answer.
int __tds__GetScopes(_tds__GetScopes *tds__GetScopes, _tds__GetScopesResponse &tds__GetScopesResponse);
// The answer object belongs to the caller; the handler fills it but must not keep its address, as
// it is used only for this request.
int __tds__GetCapabilities(_tds__GetCapabilities *tds__GetCapabilities, _tds__GetCapabilitiesResponse &tds__GetCapabilitiesResponse);
// A client whose password digest contains a creation time commonly asks this first, to learn how
// far its clock is from the device's. An access check placed in front of it can therefore lock out
// a client with a wrong clock.
int __tds__GetSystemDateAndTime(_tds__GetSystemDateAndTime *tds__GetSystemDateAndTime, _tds__GetSystemDateAndTimeResponse &tds__GetSystemDateAndTimeResponse);
// An empty class still does work, since its name is the element by which the runtime picks the
// operation. What the client puts inside is skipped, so the handler has only the fact of the call
// to go by.
class _tds__GetServices { };
// Without members this can be written only as an empty element. To return a list of services, a
// repeated member has to be added here; the signature of the operation stays as it is.
class _tds__GetServicesResponse { };
// Both classes stand before the prototype because soapcpp2 reads from top to bottom and has to
// know them when it meets the parameters.
int __tds__GetServices(_tds__GetServices *tds__GetServices, _tds__GetServicesResponse &tds__GetServicesResponse);
// The device, events, media and display services all have an operation of this name. Only the
// prefix keeps them apart: it gives four C++ classes and four XML namespaces, and the request's
// namespace decides which service takes it.
class _tds__GetServiceCapabilities { };
class _tds__GetServiceCapabilitiesResponse { };
int __tds__GetServiceCapabilities(_tds__GetServiceCapabilities *tds__GetServiceCapabilities, _tds__GetServiceCapabilitiesResponse &tds__GetServiceCapabilitiesResponse);
// The new time in the request is not declared, so the handler has nothing to set a clock from.
class _tds__SetSystemDateAndTime { };
class _tds__SetSystemDateAndTimeResponse { };
// For an operation that changes something, an empty answer with SOAP_OK tells the client that the
// change was made. A refusal can be expressed only by the returned status, as the answer class has
// no field for it. The same holds for the other changing operations with an empty answer.
int __tds__SetSystemDateAndTime(_tds__SetSystemDateAndTime *tds__SetSystemDateAndTime, _tds__SetSystemDateAndTimeResponse &tds__SetSystemDateAndTimeResponse);
// A client says whether it wants a hard or a soft reset; that choice is skipped, so the handler
// cannot tell the two apart.
class _tds__SetSystemFactoryDefault { };
class _tds__SetSystemFactoryDefaultResponse { };
int __tds__SetSystemFactoryDefault(_tds__SetSystemFactoryDefault *tds__SetSystemFactoryDefault, _tds__SetSystemFactoryDefaultResponse &tds__SetSystemFactoryDefaultResponse);
// No binary or attachment type is declared in this binding, so a firmware image sent along does
// not reach the handler in this object.
class _tds__UpgradeSystemFirmware { };
class _tds__UpgradeSystemFirmwareResponse { };
int __tds__UpgradeSystemFirmware(_tds__UpgradeSystemFirmware *tds__UpgradeSystemFirmware, _tds__UpgradeSystemFirmwareResponse &tds__UpgradeSystemFirmwareResponse);
class _tds__SystemReboot { };
// The standard lets this answer carry a text for the user. It has no member here, so an answer
// could confirm a restart but say nothing about it.
class _tds__SystemRebootResponse { };
int __tds__SystemReboot(_tds__SystemReboot *tds__SystemReboot, _tds__SystemRebootResponse &tds__SystemRebootResponse);
// The backup files of the request are skipped like other undeclared content, which leaves nothing
// to restore from.
class _tds__RestoreSystem { };
class _tds__RestoreSystemResponse { };
int __tds__RestoreSystem(_tds__RestoreSystem *tds__RestoreSystem, _tds__RestoreSystemResponse &tds__RestoreSystemResponse);
class _tds__GetSystemBackup { };
// The counterpart of RestoreSystem: returning a backup would need a binary member here and the
// same one in that request, or the two could not work with each other.
class _tds__GetSystemBackupResponse { };
int __tds__GetSystemBackup(_tds__GetSystemBackup *tds__GetSystemBackup, _tds__GetSystemBackupResponse &tds__GetSystemBackupResponse);
// The kind of log wanted is part of the request in the standard and is not visible here.
// SystemLogging in tt__SystemCapabilities is the flag by which a client learns whether to ask.
class _tds__GetSystemLog { };
class _tds__GetSystemLogResponse { };
int __tds__GetSystemLog(_tds__GetSystemLog *tds__GetSystemLog, _tds__GetSystemLogResponse &tds__GetSystemLogResponse);
class _tds__GetSystemSupportInformation { };
// Support information can be text or binary in the standard, and neither form has a member, so an
// answer of this class is empty.
class _tds__GetSystemSupportInformationResponse { };
int __tds__GetSystemSupportInformation(_tds__GetSystemSupportInformation *tds__GetSystemSupportInformation, _tds__GetSystemSupportInformationResponse &tds__GetSystemSupportInformationResponse);
// The scopes sent are not read. Those a client finds by discovery are computed by DiscoveryScopes
// from the device description on each answer, so storing a list here would not change them.
class _tds__SetScopes { };
class _tds__SetScopesResponse { };
int __tds__SetScopes(_tds__SetScopes *tds__SetScopes, _tds__SetScopesResponse &tds__SetScopesResponse);
// Adding differs from SetScopes in what happens to the existing entries, but in this binding both
// requests look alike to a handler: only the operation called tells them apart.
class _tds__AddScopes { };
class _tds__AddScopesResponse { };
int __tds__AddScopes(_tds__AddScopes *tds__AddScopes, _tds__AddScopesResponse &tds__AddScopesResponse);
class _tds__RemoveScopes { };
// The standard answer repeats the scopes that were removed. With no member for them, a client
// cannot see from this class what has changed.
class _tds__RemoveScopesResponse { };
int __tds__RemoveScopes(_tds__RemoveScopes *tds__RemoveScopes, _tds__RemoveScopesResponse &tds__RemoveScopesResponse);
// WSDiscoveryResponder keeps no mode: it answers from Run until Stop. A mode reported here would
// have to be derived from whether it is running.
class _tds__GetDiscoveryMode { };
class _tds__GetDiscoveryModeResponse { };
int __tds__GetDiscoveryMode(_tds__GetDiscoveryMode *tds__GetDiscoveryMode, _tds__GetDiscoveryModeResponse &tds__GetDiscoveryModeResponse);
// The wanted mode is skipped, so a handler cannot distinguish a request to switch discovery off
// from one to switch it on.
class _tds__SetDiscoveryMode { };
class _tds__SetDiscoveryModeResponse { };
int __tds__SetDiscoveryMode(_tds__SetDiscoveryMode *tds__SetDiscoveryMode, _tds__SetDiscoveryModeResponse &tds__SetDiscoveryModeResponse);
// Separate from the local mode above. RemoteDiscovery in tt__SystemCapabilities announces whether
// the device has the remote kind at all, and the two have to agree.
class _tds__GetRemoteDiscoveryMode { };
class _tds__GetRemoteDiscoveryModeResponse { };
int __tds__GetRemoteDiscoveryMode(_tds__GetRemoteDiscoveryMode *tds__GetRemoteDiscoveryMode, _tds__GetRemoteDiscoveryModeResponse &tds__GetRemoteDiscoveryModeResponse);
// As with SetDiscoveryMode, the value is lost on reading, and an empty success would confirm a
// mode the handler has not seen.
class _tds__SetRemoteDiscoveryMode { };
class _tds__SetRemoteDiscoveryModeResponse { };
int __tds__SetRemoteDiscoveryMode(_tds__SetRemoteDiscoveryMode *tds__SetRemoteDiscoveryMode, _tds__SetRemoteDiscoveryModeResponse &tds__SetRemoteDiscoveryModeResponse);
// The matching Set operation stands further down. The order of the operations in this file has no
// influence on the messages, because a request is matched by its name.
class _tds__GetDPAddresses { };
class _tds__GetDPAddressesResponse { };
int __tds__GetDPAddresses(_tds__GetDPAddresses *tds__GetDPAddresses, _tds__GetDPAddressesResponse &tds__GetDPAddressesResponse);
// The endpoint that discovery announces is held by WSDiscoveryResponder as a string made from the
// port and the machine identifier. An answer here would have to give the same one for a client to
// recognise the device.
class _tds__GetEndpointReference { };
class _tds__GetEndpointReferenceResponse { };
int __tds__GetEndpointReference(_tds__GetEndpointReference *tds__GetEndpointReference, _tds__GetEndpointReferenceResponse &tds__GetEndpointReferenceResponse);
// The answer has no member for the user, so this class cannot tell a client that none is set; an
// empty element is all it can hold.
class _tds__GetRemoteUser { };
class _tds__GetRemoteUserResponse { };
int __tds__GetRemoteUser(_tds__GetRemoteUser *tds__GetRemoteUser, _tds__GetRemoteUserResponse &tds__GetRemoteUserResponse);
// The user and password in such a request are skipped while it is read, so they do not appear in
// the handler's object.
class _tds__SetRemoteUser { };
class _tds__SetRemoteUserResponse { };
int __tds__SetRemoteUser(_tds__SetRemoteUser *tds__SetRemoteUser, _tds__SetRemoteUserResponse &tds__SetRemoteUserResponse);
// OnvifSoapThread takes its credentials from its options when it is constructed and keeps them
// constant, so there is one configured account and no user list behind this.
class _tds__GetUsers { };
class _tds__GetUsersResponse { };
int __tds__GetUsers(_tds__GetUsers *tds__GetUsers, _tds__GetUsersResponse &tds__GetUsersResponse);
// The new users in the request are not declared. Serving this would take members here and also a
// store that can change, which the constant options of OnvifSoapThread are not.
class _tds__CreateUsers { };
class _tds__CreateUsersResponse { };
int __tds__CreateUsers(_tds__CreateUsers *tds__CreateUsers, _tds__CreateUsersResponse &tds__CreateUsersResponse);
// The names to delete are not visible, so the handler must not take an empty object for a request
// to delete nobody; a client that sent names would read a success as done.
class _tds__DeleteUsers { };
class _tds__DeleteUsersResponse { };
int __tds__DeleteUsers(_tds__DeleteUsers *tds__DeleteUsers, _tds__DeleteUsersResponse &tds__DeleteUsersResponse);
// Changes existing users in the standard, while CreateUsers adds new ones. A password change
// reported as made without being applied would leave the client using a password that is refused.
class _tds__SetUser { };
class _tds__SetUserResponse { };
int __tds__SetUser(_tds__SetUser *tds__SetUser, _tds__SetUserResponse &tds__SetUserResponse);
// The answer is one address in the standard; a string member of type xsd__anyURI, as used for
// XAddr, would be the form that suits this file.
class _tds__GetWsdlUrl { };
class _tds__GetWsdlUrlResponse { };
int __tds__GetWsdlUrl(_tds__GetWsdlUrl *tds__GetWsdlUrl, _tds__GetWsdlUrlResponse &tds__GetWsdlUrlResponse);
// The Set half of GetDPAddresses. Any address sent is skipped, so reading the value back
// afterwards could not show it.
class _tds__SetDPAddresses { };
class _tds__SetDPAddressesResponse { };
int __tds__SetDPAddresses(_tds__SetDPAddresses *tds__SetDPAddresses, _tds__SetDPAddressesResponse &tds__SetDPAddressesResponse);
// The host name is not the device name used by DiscoveryScopes; a member added here should not be
// filled from that one without thought.
class _tds__GetHostname { };
class _tds__GetHostnameResponse { };
int __tds__GetHostname(_tds__GetHostname *tds__GetHostname, _tds__GetHostnameResponse &tds__GetHostnameResponse);
// The name is skipped, so a handler has nothing to check or store and cannot report an invalid
// name as such.
class _tds__SetHostname { };
class _tds__SetHostnameResponse { };
int __tds__SetHostname(_tds__SetHostname *tds__SetHostname, _tds__SetHostnameResponse &tds__SetHostnameResponse);
// The request carries a yes or no that is not read, so switching this on and switching it off look
// the same to the handler.
class _tds__SetHostnameFromDHCP { };
class _tds__SetHostnameFromDHCPResponse { };
int __tds__SetHostnameFromDHCP(_tds__SetHostnameFromDHCP *tds__SetHostnameFromDHCP, _tds__SetHostnameFromDHCPResponse &tds__SetHostnameFromDHCPResponse);
// The network settings from here on come as pairs of Get and Set with a request and an answer
// class each. If one half gets members, the other needs the same types, or a client cannot read
// back what it wrote.
class _tds__GetDNS { };
class _tds__GetDNSResponse { };
int __tds__GetDNS(_tds__GetDNS *tds__GetDNS, _tds__GetDNSResponse &tds__GetDNSResponse);
// A changed name server would affect the whole computer and not just this device, so the missing
// parameters also mark where the binding stops.
class _tds__SetDNS { };
class _tds__SetDNSResponse { };
int __tds__SetDNS(_tds__SetDNS *tds__SetDNS, _tds__SetDNSResponse &tds__SetDNSResponse);
// If GetSystemDateAndTime answers with the NTP kind, a client may ask here for the server; the two
// answers should not contradict each other.
class _tds__GetNTP { };
class _tds__GetNTPResponse { };
int __tds__GetNTP(_tds__GetNTP *tds__GetNTP, _tds__GetNTPResponse &tds__GetNTPResponse);
// The servers listed in the request are skipped, including the choice between DHCP and a fixed
// list.
class _tds__SetNTP { };
class _tds__SetNTPResponse { };
int __tds__SetNTP(_tds__SetNTP *tds__SetNTP, _tds__SetNTPResponse &tds__SetNTPResponse);
// Belongs to the DynDNS flag in tt__NetworkCapabilities: with false there, a client has no reason
// to call this or its Set counterpart.
class _tds__GetDynamicDNS { };
class _tds__GetDynamicDNSResponse { };
int __tds__GetDynamicDNS(_tds__GetDynamicDNS *tds__GetDynamicDNS, _tds__GetDynamicDNSResponse &tds__GetDynamicDNSResponse);
// Type, name and lifetime of the entry are not read from the request.
class _tds__SetDynamicDNS { };
class _tds__SetDynamicDNSResponse { };
int __tds__SetDynamicDNS(_tds__SetDynamicDNS *tds__SetDynamicDNS, _tds__SetDynamicDNSResponse &tds__SetDynamicDNSResponse);
// The addresses of the computer reach the answers through the device description, where they
// become the host part of service addresses. This class has no member to list the interfaces
// themselves.
class _tds__GetNetworkInterfaces { };
class _tds__GetNetworkInterfacesResponse { };
int __tds__GetNetworkInterfaces(_tds__GetNetworkInterfaces *tds__GetNetworkInterfaces, _tds__GetNetworkInterfacesResponse &tds__GetNetworkInterfacesResponse);
// The request names an interface and its new settings, neither of which is declared. The answer in
// the standard also tells whether a restart is needed, and that has no member either.
class _tds__SetNetworkInterfaces { };
class _tds__SetNetworkInterfacesResponse { };
int __tds__SetNetworkInterfaces(_tds__SetNetworkInterfaces *tds__SetNetworkInterfaces, _tds__SetNetworkInterfacesResponse &tds__SetNetworkInterfacesResponse);
// The port of the device service and the RTSP port are fixed by the program's own settings, so
// they are already contained in the addresses that GetCapabilities and GetStreamUri return.
class _tds__GetNetworkProtocols { };
class _tds__GetNetworkProtocolsResponse { };
int __tds__GetNetworkProtocols(_tds__GetNetworkProtocols *tds__GetNetworkProtocols, _tds__GetNetworkProtocolsResponse &tds__GetNetworkProtocolsResponse);
// A new port in the request is not seen. OnvifSoapThread holds its port as a constant, so a change
// would take a new thread object.
class _tds__SetNetworkProtocols { };
class _tds__SetNetworkProtocolsResponse { };
int __tds__SetNetworkProtocols(_tds__SetNetworkProtocols *tds__SetNetworkProtocols, _tds__SetNetworkProtocolsResponse &tds__SetNetworkProtocolsResponse);
// One of the operations where a client expects a list of addresses; an empty element stands for no
// entry and not for an error.
class _tds__GetNetworkDefaultGateway { };
class _tds__GetNetworkDefaultGatewayResponse { };
int __tds__GetNetworkDefaultGateway(_tds__GetNetworkDefaultGateway *tds__GetNetworkDefaultGateway, _tds__GetNetworkDefaultGatewayResponse &tds__GetNetworkDefaultGatewayResponse);
// The gateway sent is skipped, so a success would confirm an address that nobody has looked at.
class _tds__SetNetworkDefaultGateway { };
class _tds__SetNetworkDefaultGatewayResponse { };
int __tds__SetNetworkDefaultGateway(_tds__SetNetworkDefaultGateway *tds__SetNetworkDefaultGateway, _tds__SetNetworkDefaultGatewayResponse &tds__SetNetworkDefaultGatewayResponse);
// Belongs to the ZeroConfiguration flag in tt__NetworkCapabilities, which a client can read before
// it asks for the details here.
class _tds__GetZeroConfiguration { };
class _tds__GetZeroConfigurationResponse { };
int __tds__GetZeroConfiguration(_tds__GetZeroConfiguration *tds__GetZeroConfiguration, _tds__GetZeroConfigurationResponse &tds__GetZeroConfigurationResponse);
// The interface and the on or off value are both lost when the request is read.
class _tds__SetZeroConfiguration { };
class _tds__SetZeroConfigurationResponse { };
int __tds__SetZeroConfiguration(_tds__SetZeroConfiguration *tds__SetZeroConfiguration, _tds__SetZeroConfigurationResponse &tds__SetZeroConfigurationResponse);
// This and the next three operations belong to the IPFilter flag in tt__NetworkCapabilities. If
// the flag is false, all four should refuse in the same way.
class _tds__GetIPAddressFilter { };
class _tds__GetIPAddressFilterResponse { };
int __tds__GetIPAddressFilter(_tds__GetIPAddressFilter *tds__GetIPAddressFilter, _tds__GetIPAddressFilterResponse &tds__GetIPAddressFilterResponse);
// Replaces the whole filter in the standard. A client told that this succeeded would rely on a
// filter that the handler never received.
class _tds__SetIPAddressFilter { };
class _tds__SetIPAddressFilterResponse { };
int __tds__SetIPAddressFilter(_tds__SetIPAddressFilter *tds__SetIPAddressFilter, _tds__SetIPAddressFilterResponse &tds__SetIPAddressFilterResponse);
// Adds entries where SetIPAddressFilter replaces them; the entries themselves are not declared.
class _tds__AddIPAddressFilter { };
class _tds__AddIPAddressFilterResponse { };
int __tds__AddIPAddressFilter(_tds__AddIPAddressFilter *tds__AddIPAddressFilter, _tds__AddIPAddressFilterResponse &tds__AddIPAddressFilterResponse);
// The reverse of AddIPAddressFilter. The entries to take out are unknown to the handler, so it
// cannot report one that is not in the list.
class _tds__RemoveIPAddressFilter { };
class _tds__RemoveIPAddressFilterResponse { };
int __tds__RemoveIPAddressFilter(_tds__RemoveIPAddressFilter *tds__RemoveIPAddressFilter, _tds__RemoveIPAddressFilterResponse &tds__RemoveIPAddressFilterResponse);
// The policy is a binary file in the standard and would need a binary type that this file does not
// declare so far.
class _tds__GetAccessPolicy { };
class _tds__GetAccessPolicyResponse { };
int __tds__GetAccessPolicy(_tds__GetAccessPolicy *tds__GetAccessPolicy, _tds__GetAccessPolicyResponse &tds__GetAccessPolicyResponse);
// The policy file of the request is skipped. Access is decided by the credentials in
// OnvifSoapOptions, where an empty user means that every request is served.
class _tds__SetAccessPolicy { };
class _tds__SetAccessPolicyResponse { };
int __tds__SetAccessPolicy(_tds__SetAccessPolicy *tds__SetAccessPolicy, _tds__SetAccessPolicyResponse &tds__SetAccessPolicyResponse);
// The certificate operations that follow are declared by name so that the runtime hands them to a
// handler, which can then give a fault of its own choice. Without a declaration the runtime's
// general fault would be sent.
class _tds__CreateCertificate { };
class _tds__CreateCertificateResponse { };
int __tds__CreateCertificate(_tds__CreateCertificate *tds__CreateCertificate, _tds__CreateCertificateResponse &tds__CreateCertificateResponse);
// Certificates are a list in the standard; a vector of pointers with 0 behind it, as in
// GetProfilesResponse, would allow the empty case.
class _tds__GetCertificates { };
class _tds__GetCertificatesResponse { };
int __tds__GetCertificates(_tds__GetCertificates *tds__GetCertificates, _tds__GetCertificatesResponse &tds__GetCertificatesResponse);
// Status and certificate are joined by an identifier, so members added here and in
// GetCertificatesResponse have to use the same one.
class _tds__GetCertificatesStatus { };
class _tds__GetCertificatesStatusResponse { };
int __tds__GetCertificatesStatus(_tds__GetCertificatesStatus *tds__GetCertificatesStatus, _tds__GetCertificatesStatusResponse &tds__GetCertificatesStatusResponse);
// Which certificate is to be switched on or off is not read, so the handler cannot act on one of
// several.
class _tds__SetCertificatesStatus { };
class _tds__SetCertificatesStatusResponse { };
int __tds__SetCertificatesStatus(_tds__SetCertificatesStatus *tds__SetCertificatesStatus, _tds__SetCertificatesStatusResponse &tds__SetCertificatesStatusResponse);
// The identifiers to delete are skipped; as with DeleteUsers, an empty object does not mean that
// the client sent none.
class _tds__DeleteCertificates { };
class _tds__DeleteCertificatesResponse { };
int __tds__DeleteCertificates(_tds__DeleteCertificates *tds__DeleteCertificates, _tds__DeleteCertificatesResponse &tds__DeleteCertificatesResponse);
// The digits are part of the XML name and need no special spelling, unlike an underscore. The
// subject and key named in the request are not declared.
class _tds__GetPkcs10Request { };
class _tds__GetPkcs10RequestResponse { };
int __tds__GetPkcs10Request(_tds__GetPkcs10Request *tds__GetPkcs10Request, _tds__GetPkcs10RequestResponse &tds__GetPkcs10RequestResponse);
// The certificates sent are skipped, so an unreadable or expired one cannot be told from a good
// one.
class _tds__LoadCertificates { };
class _tds__LoadCertificatesResponse { };
int __tds__LoadCertificates(_tds__LoadCertificates *tds__LoadCertificates, _tds__LoadCertificatesResponse &tds__LoadCertificatesResponse);
// A plain yes or no in the standard, for which a bool member as in tt__NetworkCapabilities would
// do.
class _tds__GetClientCertificateMode { };
class _tds__GetClientCertificateModeResponse { };
int __tds__GetClientCertificateMode(_tds__GetClientCertificateMode *tds__GetClientCertificateMode, _tds__GetClientCertificateModeResponse &tds__GetClientCertificateModeResponse);
// The value is not read, so turning the mode on and turning it off arrive as the same object.
class _tds__SetClientCertificateMode { };
class _tds__SetClientCertificateModeResponse { };
int __tds__SetClientCertificateMode(_tds__SetClientCertificateMode *tds__SetClientCertificateMode, _tds__SetClientCertificateModeResponse &tds__SetClientCertificateModeResponse);
// An answer with no outputs is an empty element, which is just what this class can write.
class _tds__GetRelayOutputs { };
class _tds__GetRelayOutputsResponse { };
int __tds__GetRelayOutputs(_tds__GetRelayOutputs *tds__GetRelayOutputs, _tds__GetRelayOutputsResponse &tds__GetRelayOutputsResponse);
// Settings and state are two operations: this one describes how an output behaves and the next one
// switches it. The token that names the output is missing from both.
class _tds__SetRelayOutputSettings { };
class _tds__SetRelayOutputSettingsResponse { };
int __tds__SetRelayOutputSettings(_tds__SetRelayOutputSettings *tds__SetRelayOutputSettings, _tds__SetRelayOutputSettingsResponse &tds__SetRelayOutputSettingsResponse);
// Neither the output nor the state wanted is visible. A success without an effect would matter to
// a client here, since it acts on a physical output.
class _tds__SetRelayOutputState { };
class _tds__SetRelayOutputStateResponse { };
int __tds__SetRelayOutputState(_tds__SetRelayOutputState *tds__SetRelayOutputState, _tds__SetRelayOutputStateResponse &tds__SetRelayOutputStateResponse);
// The command is a free text in the standard; it is skipped, so the handler cannot tell a known
// command from an unknown one.
class _tds__SendAuxiliaryCommand { };
class _tds__SendAuxiliaryCommandResponse { };
int __tds__SendAuxiliaryCommand(_tds__SendAuxiliaryCommand *tds__SendAuxiliaryCommand, _tds__SendAuxiliaryCommandResponse &tds__SendAuxiliaryCommandResponse);
// Certificates of authorities are kept apart from those of the device itself: GetCertificates and
// this answer must not be filled from the same list.
class _tds__GetCACertificates { };
class _tds__GetCACertificatesResponse { };
int __tds__GetCACertificates(_tds__GetCACertificates *tds__GetCACertificates, _tds__GetCACertificatesResponse &tds__GetCACertificatesResponse);
// Such a request contains a private key. It is skipped with the rest of the content and has no
// place in the handler's object; a member added here would bring it into the program's memory and
// perhaps its logs.
class _tds__LoadCertificateWithPrivateKey { };
class _tds__LoadCertificateWithPrivateKeyResponse { };
int __tds__LoadCertificateWithPrivateKey(_tds__LoadCertificateWithPrivateKey *tds__LoadCertificateWithPrivateKey, _tds__LoadCertificateWithPrivateKeyResponse &tds__LoadCertificateWithPrivateKeyResponse);
// The identifier of the certificate is not read, so details cannot be given for a particular one.
class _tds__GetCertificateInformation { };
class _tds__GetCertificateInformationResponse { };
int __tds__GetCertificateInformation(_tds__GetCertificateInformation *tds__GetCertificateInformation, _tds__GetCertificateInformationResponse &tds__GetCertificateInformationResponse);
// The loading counterpart of GetCACertificates, with the certificates left unread.
class _tds__LoadCACertificates { };
class _tds__LoadCACertificatesResponse { };
int __tds__LoadCACertificates(_tds__LoadCACertificates *tds__LoadCACertificates, _tds__LoadCACertificatesResponse &tds__LoadCACertificatesResponse);
// Five operations handle these configurations. They are linked by a token, so it would have to be
// declared in the requests for one configuration, in the deletion and inside the configuration
// itself.
class _tds__CreateDot1XConfiguration { };
class _tds__CreateDot1XConfigurationResponse { };
int __tds__CreateDot1XConfiguration(_tds__CreateDot1XConfiguration *tds__CreateDot1XConfiguration, _tds__CreateDot1XConfigurationResponse &tds__CreateDot1XConfigurationResponse);
// Changes an existing configuration where the one before creates it; the handler sees neither the
// token nor the new content.
class _tds__SetDot1XConfiguration { };
class _tds__SetDot1XConfigurationResponse { };
int __tds__SetDot1XConfiguration(_tds__SetDot1XConfiguration *tds__SetDot1XConfiguration, _tds__SetDot1XConfigurationResponse &tds__SetDot1XConfigurationResponse);
// Differs from the next operation only by the final s: this one asks for a single configuration by
// token, the other for all. Mixing up the two names still compiles in a declaration, as the
// classes are all empty.
class _tds__GetDot1XConfiguration { };
class _tds__GetDot1XConfigurationResponse { };
int __tds__GetDot1XConfiguration(_tds__GetDot1XConfiguration *tds__GetDot1XConfiguration, _tds__GetDot1XConfigurationResponse &tds__GetDot1XConfigurationResponse);
// The list form needs no parameter, so here the empty request class loses nothing.
class _tds__GetDot1XConfigurations { };
class _tds__GetDot1XConfigurationsResponse { };
int __tds__GetDot1XConfigurations(_tds__GetDot1XConfigurations *tds__GetDot1XConfigurations, _tds__GetDot1XConfigurationsResponse &tds__GetDot1XConfigurationsResponse);
// The token of the configuration to delete is skipped, which rules out deleting a particular one.
class _tds__DeleteDot1XConfiguration { };
class _tds__DeleteDot1XConfigurationResponse { };
int __tds__DeleteDot1XConfiguration(_tds__DeleteDot1XConfiguration *tds__DeleteDot1XConfiguration, _tds__DeleteDot1XConfigurationResponse &tds__DeleteDot1XConfigurationResponse);
// The three wireless operations from here on ask about an adapter of the computer. The other two
// name an interface in their request, which is not read.
class _tds__GetDot11Capabilities { };
class _tds__GetDot11CapabilitiesResponse { };
int __tds__GetDot11Capabilities(_tds__GetDot11Capabilities *tds__GetDot11Capabilities, _tds__GetDot11CapabilitiesResponse &tds__GetDot11CapabilitiesResponse);
// The state can change from one call to the next, so an answer built from members added here
// should be read fresh each time and not kept.
class _tds__GetDot11Status { };
class _tds__GetDot11StatusResponse { };
int __tds__GetDot11Status(_tds__GetDot11Status *tds__GetDot11Status, _tds__GetDot11StatusResponse &tds__GetDot11StatusResponse);
// A scan can take seconds, while a connection of OnvifSoapThread has 5000 ms from its accept to
// its answer. A handler that scans within the call could run past that.
class _tds__ScanAvailableDot11Networks { };
class _tds__ScanAvailableDot11NetworksResponse { };
int __tds__ScanAvailableDot11Networks(_tds__ScanAvailableDot11Networks *tds__ScanAvailableDot11Networks, _tds__ScanAvailableDot11NetworksResponse &tds__ScanAvailableDot11NetworksResponse);
// The standard uses this to give addresses from which logs and backups are fetched by HTTP. It is
// the newer way beside GetSystemLog and GetSystemBackup, so the answers of the three should agree.
class _tds__GetSystemUris { };
class _tds__GetSystemUrisResponse { };
int __tds__GetSystemUris(_tds__GetSystemUris *tds__GetSystemUris, _tds__GetSystemUrisResponse &tds__GetSystemUrisResponse);
// Unlike UpgradeSystemFirmware, the image does not come in the request: the answer names an
// address to upload it to. Without a member for that address a client cannot go on after this
// answer.
class _tds__StartFirmwareUpgrade { };
class _tds__StartFirmwareUpgradeResponse { };
int __tds__StartFirmwareUpgrade(_tds__StartFirmwareUpgrade *tds__StartFirmwareUpgrade, _tds__StartFirmwareUpgradeResponse &tds__StartFirmwareUpgradeResponse);
// Works like StartFirmwareUpgrade, with an upload address for a backup; that address has no member
// here either.
class _tds__StartSystemRestore { };
class _tds__StartSystemRestoreResponse { };
int __tds__StartSystemRestore(_tds__StartSystemRestore *tds__StartSystemRestore, _tds__StartSystemRestoreResponse &tds__StartSystemRestoreResponse);

// Events service: EventBinding
//gsoap tev service name: EventBinding
//gsoap tev service namespace: http://www.onvif.org/ver10/events/wsdl
//gsoap tev service style: document
//gsoap tev service encoding: literal
//gsoap tev schema namespace: http://www.onvif.org/ver10/events/wsdl
//gsoap tev schema elementForm: qualified
//gsoap tev schema attributeForm: unqualified
class _tev__GetServiceCapabilities { };
// Stands apart from tt__EventCapabilities, which reports the event features through the device
// service. If members are added here, both have to say the same.
class _tev__GetServiceCapabilitiesResponse { };
int __tev__GetServiceCapabilities(_tev__GetServiceCapabilities *tev__GetServiceCapabilities, _tev__GetServiceCapabilitiesResponse &tev__GetServiceCapabilitiesResponse);
// A subscription needs a filter and an end time from the request, and neither is declared.
class _tev__CreatePullPointSubscription { };
// The client expects the address of the new subscription, to fetch messages from. With an empty
// class it gets none, so a success here leads nowhere and only a fault is clear.
class _tev__CreatePullPointSubscriptionResponse { };
int __tev__CreatePullPointSubscription(_tev__CreatePullPointSubscription *tev__CreatePullPointSubscription, _tev__CreatePullPointSubscriptionResponse &tev__CreatePullPointSubscriptionResponse);
// Asks which topics exist. It is the question a client usually puts before it subscribes, and it
// has no parameters to lose.
class _tev__GetEventProperties { };
// The topic list is free XML in the standard, with elements named after the topics, so fixed
// members like those of the tt classes would not describe it.
class _tev__GetEventPropertiesResponse { };
int __tev__GetEventProperties(_tev__GetEventProperties *tev__GetEventProperties, _tev__GetEventPropertiesResponse &tev__GetEventPropertiesResponse);

// Media service: MediaBinding
//gsoap trt service name: MediaBinding
//gsoap trt service namespace: http://www.onvif.org/ver10/media/wsdl
//gsoap trt service style: document
//gsoap trt service encoding: literal
//gsoap trt schema namespace: http://www.onvif.org/ver10/media/wsdl
//gsoap trt schema elementForm: qualified
//gsoap trt schema attributeForm: unqualified
int __trt__GetVideoSources(_trt__GetVideoSources *trt__GetVideoSources, _trt__GetVideoSourcesResponse &trt__GetVideoSourcesResponse);
// Takes one profile out of those listed by GetProfiles, so the two handlers have to describe it
// alike, down to the token.
int __trt__GetProfile(_trt__GetProfile *trt__GetProfile, _trt__GetProfileResponse &trt__GetProfileResponse);
// Commonly the first media request of a client: the tokens it reads here are what it sends back in
// GetProfile and GetStreamUri.
int __trt__GetProfiles(_trt__GetProfiles *trt__GetProfiles, _trt__GetProfilesResponse &trt__GetProfilesResponse);
// Returns an address and opens no stream. The client then connects to the RTSP server itself,
// which is why the host and port in the address have to be reachable from the client's side.
int __trt__GetStreamUri(_trt__GetStreamUri *trt__GetStreamUri, _trt__GetStreamUriResponse &trt__GetStreamUriResponse);
// Media version of the operation found in the other three services; the features of streaming are
// also reported by tt__RealTimeStreamingCapabilities.
class _trt__GetServiceCapabilities { };
class _trt__GetServiceCapabilitiesResponse { };
int __trt__GetServiceCapabilities(_trt__GetServiceCapabilities *trt__GetServiceCapabilities, _trt__GetServiceCapabilitiesResponse &trt__GetServiceCapabilitiesResponse);
// A device without sound can answer truthfully with the empty element, as the list of audio
// sources is then empty.
class _trt__GetAudioSources { };
class _trt__GetAudioSourcesResponse { };
int __trt__GetAudioSources(_trt__GetAudioSources *trt__GetAudioSources, _trt__GetAudioSourcesResponse &trt__GetAudioSourcesResponse);
// Outputs play sound at the device and sources record it; the two lists are independent.
class _trt__GetAudioOutputs { };
class _trt__GetAudioOutputsResponse { };
int __trt__GetAudioOutputs(_trt__GetAudioOutputs *trt__GetAudioOutputs, _trt__GetAudioOutputsResponse &trt__GetAudioOutputsResponse);
// The name and the optional token of the new profile are not read.
class _trt__CreateProfile { };
// The standard answer is the new profile itself, for which tt__Profile would serve. Without it the
// client does not learn the token it needs for the Add operations below.
class _trt__CreateProfileResponse { };
int __trt__CreateProfile(_trt__CreateProfile *trt__CreateProfile, _trt__CreateProfileResponse &trt__CreateProfileResponse);
// The Add operations attach a configuration to a profile by two tokens, one for each. Both are
// skipped, so a handler knows which kind was to be added, from the operation, but not what or
// where.
class _trt__AddVideoEncoderConfiguration { };
class _trt__AddVideoEncoderConfigurationResponse { };
int __trt__AddVideoEncoderConfiguration(_trt__AddVideoEncoderConfiguration *trt__AddVideoEncoderConfiguration, _trt__AddVideoEncoderConfigurationResponse &trt__AddVideoEncoderConfigurationResponse);
// Together with the encoder configuration this makes a profile that can be streamed, which is why
// tt__Profile marks both as required.
class _trt__AddVideoSourceConfiguration { };
class _trt__AddVideoSourceConfigurationResponse { };
int __trt__AddVideoSourceConfiguration(_trt__AddVideoSourceConfiguration *trt__AddVideoSourceConfiguration, _trt__AddVideoSourceConfigurationResponse &trt__AddVideoSourceConfigurationResponse);
// tt__Profile has no member for audio, so a configuration added this way could not be seen in
// GetProfiles.
class _trt__AddAudioEncoderConfiguration { };
class _trt__AddAudioEncoderConfigurationResponse { };
int __trt__AddAudioEncoderConfiguration(_trt__AddAudioEncoderConfiguration *trt__AddAudioEncoderConfiguration, _trt__AddAudioEncoderConfigurationResponse &trt__AddAudioEncoderConfigurationResponse);
// The source half of the audio pair; like the encoder half it has no place in tt__Profile.
class _trt__AddAudioSourceConfiguration { };
class _trt__AddAudioSourceConfigurationResponse { };
int __trt__AddAudioSourceConfiguration(_trt__AddAudioSourceConfiguration *trt__AddAudioSourceConfiguration, _trt__AddAudioSourceConfigurationResponse &trt__AddAudioSourceConfigurationResponse);
// PTZ is named here by the media service, because the configuration hangs on the profile. It does
// not depend on a PTZ binding.
class _trt__AddPTZConfiguration { };
class _trt__AddPTZConfigurationResponse { };
int __trt__AddPTZConfiguration(_trt__AddPTZConfiguration *trt__AddPTZConfiguration, _trt__AddPTZConfigurationResponse &trt__AddPTZConfigurationResponse);
// No analytics type is declared in this file, so serving this would take a tt class as well as
// members in the request.
class _trt__AddVideoAnalyticsConfiguration { };
class _trt__AddVideoAnalyticsConfigurationResponse { };
int __trt__AddVideoAnalyticsConfiguration(_trt__AddVideoAnalyticsConfiguration *trt__AddVideoAnalyticsConfiguration, _trt__AddVideoAnalyticsConfigurationResponse &trt__AddVideoAnalyticsConfigurationResponse);
// Metadata is a further stream beside video and audio; it too has no member in tt__Profile.
class _trt__AddMetadataConfiguration { };
class _trt__AddMetadataConfigurationResponse { };
int __trt__AddMetadataConfiguration(_trt__AddMetadataConfiguration *trt__AddMetadataConfiguration, _trt__AddMetadataConfigurationResponse &trt__AddMetadataConfigurationResponse);
// Concerns sound sent to the device, the opposite direction of the audio source configuration.
class _trt__AddAudioOutputConfiguration { };
class _trt__AddAudioOutputConfigurationResponse { };
int __trt__AddAudioOutputConfiguration(_trt__AddAudioOutputConfiguration *trt__AddAudioOutputConfiguration, _trt__AddAudioOutputConfigurationResponse &trt__AddAudioOutputConfigurationResponse);
// The decoder belongs to the audio output as the encoder belongs to the audio source.
class _trt__AddAudioDecoderConfiguration { };
class _trt__AddAudioDecoderConfigurationResponse { };
int __trt__AddAudioDecoderConfiguration(_trt__AddAudioDecoderConfiguration *trt__AddAudioDecoderConfiguration, _trt__AddAudioDecoderConfigurationResponse &trt__AddAudioDecoderConfigurationResponse);
// The Remove operations mirror the Add operations but need only the profile's token, since a
// profile holds at most one configuration of a kind. That token is not read.
class _trt__RemoveVideoEncoderConfiguration { };
class _trt__RemoveVideoEncoderConfigurationResponse { };
int __trt__RemoveVideoEncoderConfiguration(_trt__RemoveVideoEncoderConfiguration *trt__RemoveVideoEncoderConfiguration, _trt__RemoveVideoEncoderConfigurationResponse &trt__RemoveVideoEncoderConfigurationResponse);
// tt__Profile requires a source configuration, so a profile without one could not be described by
// this binding after a removal.
class _trt__RemoveVideoSourceConfiguration { };
class _trt__RemoveVideoSourceConfigurationResponse { };
int __trt__RemoveVideoSourceConfiguration(_trt__RemoveVideoSourceConfiguration *trt__RemoveVideoSourceConfiguration, _trt__RemoveVideoSourceConfigurationResponse &trt__RemoveVideoSourceConfigurationResponse);
// The answer is empty in the standard too, so for the Remove operations the missing members
// concern the request alone.
class _trt__RemoveAudioEncoderConfiguration { };
class _trt__RemoveAudioEncoderConfigurationResponse { };
int __trt__RemoveAudioEncoderConfiguration(_trt__RemoveAudioEncoderConfiguration *trt__RemoveAudioEncoderConfiguration, _trt__RemoveAudioEncoderConfigurationResponse &trt__RemoveAudioEncoderConfigurationResponse);
// Removing the source configuration leaves the encoder configuration a separate matter; each kind
// has its own operation.
class _trt__RemoveAudioSourceConfiguration { };
class _trt__RemoveAudioSourceConfigurationResponse { };
int __trt__RemoveAudioSourceConfiguration(_trt__RemoveAudioSourceConfiguration *trt__RemoveAudioSourceConfiguration, _trt__RemoveAudioSourceConfigurationResponse &trt__RemoveAudioSourceConfigurationResponse);
// Removes the link from the profile and not the PTZ configuration itself.
class _trt__RemovePTZConfiguration { };
class _trt__RemovePTZConfigurationResponse { };
int __trt__RemovePTZConfiguration(_trt__RemovePTZConfiguration *trt__RemovePTZConfiguration, _trt__RemovePTZConfigurationResponse &trt__RemovePTZConfigurationResponse);
// Counterpart of AddVideoAnalyticsConfiguration; if one of them is served, the other has to be as
// well, or a profile can be changed in one direction only.
class _trt__RemoveVideoAnalyticsConfiguration { };
class _trt__RemoveVideoAnalyticsConfigurationResponse { };
int __trt__RemoveVideoAnalyticsConfiguration(_trt__RemoveVideoAnalyticsConfiguration *trt__RemoveVideoAnalyticsConfiguration, _trt__RemoveVideoAnalyticsConfigurationResponse &trt__RemoveVideoAnalyticsConfigurationResponse);
// After a removal the change has to be visible in GetProfiles, which is built from tt__Profile and
// shows no metadata.
class _trt__RemoveMetadataConfiguration { };
class _trt__RemoveMetadataConfigurationResponse { };
int __trt__RemoveMetadataConfiguration(_trt__RemoveMetadataConfiguration *trt__RemoveMetadataConfiguration, _trt__RemoveMetadataConfigurationResponse &trt__RemoveMetadataConfigurationResponse);
// Kept separate from the decoder below, so a client that removes sound output makes two calls.
class _trt__RemoveAudioOutputConfiguration { };
class _trt__RemoveAudioOutputConfigurationResponse { };
int __trt__RemoveAudioOutputConfiguration(_trt__RemoveAudioOutputConfiguration *trt__RemoveAudioOutputConfiguration, _trt__RemoveAudioOutputConfigurationResponse &trt__RemoveAudioOutputConfigurationResponse);
// Last of the Remove group; what follows acts on whole profiles or on lists.
class _trt__RemoveAudioDecoderConfiguration { };
class _trt__RemoveAudioDecoderConfigurationResponse { };
int __trt__RemoveAudioDecoderConfiguration(_trt__RemoveAudioDecoderConfiguration *trt__RemoveAudioDecoderConfiguration, _trt__RemoveAudioDecoderConfigurationResponse &trt__RemoveAudioDecoderConfigurationResponse);
// The profile's token is skipped. With a single fixed profile a refusal is the only answer that
// keeps GetStreamUri and GetProfiles consistent.
class _trt__DeleteProfile { };
class _trt__DeleteProfileResponse { };
int __trt__DeleteProfile(_trt__DeleteProfile *trt__DeleteProfile, _trt__DeleteProfileResponse &trt__DeleteProfileResponse);
// The plural operations list all configurations of a kind, whether or not a profile uses them. The
// list would be a vector of tt__VideoSourceConfiguration, which is declared above.
class _trt__GetVideoSourceConfigurations { };
class _trt__GetVideoSourceConfigurationsResponse { };
int __trt__GetVideoSourceConfigurations(_trt__GetVideoSourceConfigurations *trt__GetVideoSourceConfigurations, _trt__GetVideoSourceConfigurationsResponse &trt__GetVideoSourceConfigurationsResponse);
// tt__VideoEncoderConfiguration could be reused for this list; the entries then have to equal
// those inside the profiles, token included.
class _trt__GetVideoEncoderConfigurations { };
class _trt__GetVideoEncoderConfigurationsResponse { };
int __trt__GetVideoEncoderConfigurations(_trt__GetVideoEncoderConfigurations *trt__GetVideoEncoderConfigurations, _trt__GetVideoEncoderConfigurationsResponse &trt__GetVideoEncoderConfigurationsResponse);
// For audio no configuration class exists here, so the empty element, meaning an empty list, is
// all that can be said.
class _trt__GetAudioSourceConfigurations { };
class _trt__GetAudioSourceConfigurationsResponse { };
int __trt__GetAudioSourceConfigurations(_trt__GetAudioSourceConfigurations *trt__GetAudioSourceConfigurations, _trt__GetAudioSourceConfigurationsResponse &trt__GetAudioSourceConfigurationsResponse);
// As for the audio sources, an empty list is a valid statement for a device that has no sound.
class _trt__GetAudioEncoderConfigurations { };
class _trt__GetAudioEncoderConfigurationsResponse { };
int __trt__GetAudioEncoderConfigurations(_trt__GetAudioEncoderConfigurations *trt__GetAudioEncoderConfigurations, _trt__GetAudioEncoderConfigurationsResponse &trt__GetAudioEncoderConfigurationsResponse);
// An analytics configuration would need a type of its own before a list of it can be declared.
class _trt__GetVideoAnalyticsConfigurations { };
class _trt__GetVideoAnalyticsConfigurationsResponse { };
int __trt__GetVideoAnalyticsConfigurations(_trt__GetVideoAnalyticsConfigurations *trt__GetVideoAnalyticsConfigurations, _trt__GetVideoAnalyticsConfigurationsResponse &trt__GetVideoAnalyticsConfigurationsResponse);
// The list is optional in the standard, so an empty answer means that no metadata configuration
// exists.
class _trt__GetMetadataConfigurations { };
class _trt__GetMetadataConfigurationsResponse { };
int __trt__GetMetadataConfigurations(_trt__GetMetadataConfigurations *trt__GetMetadataConfigurations, _trt__GetMetadataConfigurationsResponse &trt__GetMetadataConfigurationsResponse);
// Gives the configurations, while GetAudioOutputs above gives the outputs they refer to.
class _trt__GetAudioOutputConfigurations { };
class _trt__GetAudioOutputConfigurationsResponse { };
int __trt__GetAudioOutputConfigurations(_trt__GetAudioOutputConfigurations *trt__GetAudioOutputConfigurations, _trt__GetAudioOutputConfigurationsResponse &trt__GetAudioOutputConfigurationsResponse);
// Ends the plural group; the singular operations that follow differ in name only by the missing s,
// which is easy to overlook when a handler is written.
class _trt__GetAudioDecoderConfigurations { };
class _trt__GetAudioDecoderConfigurationsResponse { };
int __trt__GetAudioDecoderConfigurations(_trt__GetAudioDecoderConfigurations *trt__GetAudioDecoderConfigurations, _trt__GetAudioDecoderConfigurationsResponse &trt__GetAudioDecoderConfigurationsResponse);
// The singular form asks by token, which is not read. Where there is exactly one configuration of
// the kind, the handler can still know which is meant.
class _trt__GetVideoSourceConfiguration { };
// One pointer to tt__VideoSourceConfiguration would be the fitting member, in the way
// GetProfileResponse holds its profile.
class _trt__GetVideoSourceConfigurationResponse { };
int __trt__GetVideoSourceConfiguration(_trt__GetVideoSourceConfiguration *trt__GetVideoSourceConfiguration, _trt__GetVideoSourceConfigurationResponse &trt__GetVideoSourceConfigurationResponse);
// With one encoder configuration the answer would be the same object that GetProfiles shows, so
// both should be built by the same code.
class _trt__GetVideoEncoderConfiguration { };
class _trt__GetVideoEncoderConfigurationResponse { };
int __trt__GetVideoEncoderConfiguration(_trt__GetVideoEncoderConfiguration *trt__GetVideoEncoderConfiguration, _trt__GetVideoEncoderConfigurationResponse &trt__GetVideoEncoderConfigurationResponse);
// Asking for one configuration that does not exist is an error, unlike asking for an empty list,
// so the empty element is less suitable here than in the plural form.
class _trt__GetAudioSourceConfiguration { };
class _trt__GetAudioSourceConfigurationResponse { };
int __trt__GetAudioSourceConfiguration(_trt__GetAudioSourceConfiguration *trt__GetAudioSourceConfiguration, _trt__GetAudioSourceConfigurationResponse &trt__GetAudioSourceConfigurationResponse);
// The same holds for the encoder: there is no way in this class to say that the token is unknown.
class _trt__GetAudioEncoderConfiguration { };
class _trt__GetAudioEncoderConfigurationResponse { };
int __trt__GetAudioEncoderConfiguration(_trt__GetAudioEncoderConfiguration *trt__GetAudioEncoderConfiguration, _trt__GetAudioEncoderConfigurationResponse &trt__GetAudioEncoderConfigurationResponse);
// The skipped token would be the only content of the request.
class _trt__GetVideoAnalyticsConfiguration { };
class _trt__GetVideoAnalyticsConfigurationResponse { };
int __trt__GetVideoAnalyticsConfiguration(_trt__GetVideoAnalyticsConfiguration *trt__GetVideoAnalyticsConfiguration, _trt__GetVideoAnalyticsConfigurationResponse &trt__GetVideoAnalyticsConfigurationResponse);
// A client reaches this after the list operation has given it a token, so an empty list makes the
// call unlikely.
class _trt__GetMetadataConfiguration { };
class _trt__GetMetadataConfigurationResponse { };
int __trt__GetMetadataConfiguration(_trt__GetMetadataConfiguration *trt__GetMetadataConfiguration, _trt__GetMetadataConfigurationResponse &trt__GetMetadataConfigurationResponse);
// The token would come from GetAudioOutputConfigurations.
class _trt__GetAudioOutputConfiguration { };
class _trt__GetAudioOutputConfigurationResponse { };
int __trt__GetAudioOutputConfiguration(_trt__GetAudioOutputConfiguration *trt__GetAudioOutputConfiguration, _trt__GetAudioOutputConfigurationResponse &trt__GetAudioOutputConfigurationResponse);
// Closes the singular group, in the same order of kinds as the plural one.
class _trt__GetAudioDecoderConfiguration { };
class _trt__GetAudioDecoderConfigurationResponse { };
int __trt__GetAudioDecoderConfiguration(_trt__GetAudioDecoderConfiguration *trt__GetAudioDecoderConfiguration, _trt__GetAudioDecoderConfigurationResponse &trt__GetAudioDecoderConfigurationResponse);
// The compatible lists are asked for a given profile: which configurations could be added to it.
// Without the profile's token the handler can answer only for all profiles alike.
class _trt__GetCompatibleVideoEncoderConfigurations { };
class _trt__GetCompatibleVideoEncoderConfigurationsResponse { };
int __trt__GetCompatibleVideoEncoderConfigurations(_trt__GetCompatibleVideoEncoderConfigurations *trt__GetCompatibleVideoEncoderConfigurations, _trt__GetCompatibleVideoEncoderConfigurationsResponse &trt__GetCompatibleVideoEncoderConfigurationsResponse);
// A list narrower than GetVideoSourceConfigurations or equal to it; an entry found here and not
// there would be a contradiction.
class _trt__GetCompatibleVideoSourceConfigurations { };
class _trt__GetCompatibleVideoSourceConfigurationsResponse { };
int __trt__GetCompatibleVideoSourceConfigurations(_trt__GetCompatibleVideoSourceConfigurations *trt__GetCompatibleVideoSourceConfigurations, _trt__GetCompatibleVideoSourceConfigurationsResponse &trt__GetCompatibleVideoSourceConfigurationsResponse);
// Empty if there is no audio encoder, whatever the profile.
class _trt__GetCompatibleAudioEncoderConfigurations { };
class _trt__GetCompatibleAudioEncoderConfigurationsResponse { };
int __trt__GetCompatibleAudioEncoderConfigurations(_trt__GetCompatibleAudioEncoderConfigurations *trt__GetCompatibleAudioEncoderConfigurations, _trt__GetCompatibleAudioEncoderConfigurationsResponse &trt__GetCompatibleAudioEncoderConfigurationsResponse);
// The counterpart for audio sources; both depend on the profile only when there is something to
// choose from.
class _trt__GetCompatibleAudioSourceConfigurations { };
class _trt__GetCompatibleAudioSourceConfigurationsResponse { };
int __trt__GetCompatibleAudioSourceConfigurations(_trt__GetCompatibleAudioSourceConfigurations *trt__GetCompatibleAudioSourceConfigurations, _trt__GetCompatibleAudioSourceConfigurationsResponse &trt__GetCompatibleAudioSourceConfigurationsResponse);
// The result could depend on the source in the profile, which makes the unread token matter more
// than for the lists above.
class _trt__GetCompatibleVideoAnalyticsConfigurations { };
class _trt__GetCompatibleVideoAnalyticsConfigurationsResponse { };
int __trt__GetCompatibleVideoAnalyticsConfigurations(_trt__GetCompatibleVideoAnalyticsConfigurations *trt__GetCompatibleVideoAnalyticsConfigurations, _trt__GetCompatibleVideoAnalyticsConfigurationsResponse &trt__GetCompatibleVideoAnalyticsConfigurationsResponse);
// Metadata does not depend on the video settings of a profile in this binding, as tt__Profile has
// no member for it.
class _trt__GetCompatibleMetadataConfigurations { };
class _trt__GetCompatibleMetadataConfigurationsResponse { };
int __trt__GetCompatibleMetadataConfigurations(_trt__GetCompatibleMetadataConfigurations *trt__GetCompatibleMetadataConfigurations, _trt__GetCompatibleMetadataConfigurationsResponse &trt__GetCompatibleMetadataConfigurationsResponse);
// For a device without outputs the empty list is the same for any profile.
class _trt__GetCompatibleAudioOutputConfigurations { };
class _trt__GetCompatibleAudioOutputConfigurationsResponse { };
int __trt__GetCompatibleAudioOutputConfigurations(_trt__GetCompatibleAudioOutputConfigurations *trt__GetCompatibleAudioOutputConfigurations, _trt__GetCompatibleAudioOutputConfigurationsResponse &trt__GetCompatibleAudioOutputConfigurationsResponse);
// Last of the compatible group; the operations after it change configurations and need a handler
// that can refuse.
class _trt__GetCompatibleAudioDecoderConfigurations { };
class _trt__GetCompatibleAudioDecoderConfigurationsResponse { };
int __trt__GetCompatibleAudioDecoderConfigurations(_trt__GetCompatibleAudioDecoderConfigurations *trt__GetCompatibleAudioDecoderConfigurations, _trt__GetCompatibleAudioDecoderConfigurationsResponse &trt__GetCompatibleAudioDecoderConfigurationsResponse);
// The request carries a complete configuration and not just the changed fields. If it is declared,
// the handler has to compare it with the present one to find what is new.
class _trt__SetVideoSourceConfiguration { };
class _trt__SetVideoSourceConfigurationResponse { };
int __trt__SetVideoSourceConfiguration(_trt__SetVideoSourceConfiguration *trt__SetVideoSourceConfiguration, _trt__SetVideoSourceConfigurationResponse &trt__SetVideoSourceConfigurationResponse);
// A client uses this to change size, rate or encoding. In this program the size and rate come in
// through OnvifSoapThread::SetVideoSize, from the program's side, so the values of the request
// have no path to it.
class _trt__SetVideoEncoderConfiguration { };
class _trt__SetVideoEncoderConfigurationResponse { };
int __trt__SetVideoEncoderConfiguration(_trt__SetVideoEncoderConfiguration *trt__SetVideoEncoderConfiguration, _trt__SetVideoEncoderConfigurationResponse &trt__SetVideoEncoderConfigurationResponse);
// A success would tell the client that a configuration exists which the list operations do not
// show.
class _trt__SetAudioSourceConfiguration { };
class _trt__SetAudioSourceConfigurationResponse { };
int __trt__SetAudioSourceConfiguration(_trt__SetAudioSourceConfiguration *trt__SetAudioSourceConfiguration, _trt__SetAudioSourceConfigurationResponse &trt__SetAudioSourceConfigurationResponse);
// The values cannot be checked against the options operation below, since they are not read.
class _trt__SetAudioEncoderConfiguration { };
class _trt__SetAudioEncoderConfigurationResponse { };
int __trt__SetAudioEncoderConfiguration(_trt__SetAudioEncoderConfiguration *trt__SetAudioEncoderConfiguration, _trt__SetAudioEncoderConfigurationResponse &trt__SetAudioEncoderConfigurationResponse);
// Analytics rules would be part of the request and would need types of their own.
class _trt__SetVideoAnalyticsConfiguration { };
class _trt__SetVideoAnalyticsConfigurationResponse { };
int __trt__SetVideoAnalyticsConfiguration(_trt__SetVideoAnalyticsConfiguration *trt__SetVideoAnalyticsConfiguration, _trt__SetVideoAnalyticsConfigurationResponse &trt__SetVideoAnalyticsConfigurationResponse);
// In the standard this also selects which events go into the metadata stream; none of it is
// declared.
class _trt__SetMetadataConfiguration { };
class _trt__SetMetadataConfigurationResponse { };
int __trt__SetMetadataConfiguration(_trt__SetMetadataConfiguration *trt__SetMetadataConfiguration, _trt__SetMetadataConfigurationResponse &trt__SetMetadataConfigurationResponse);
// Changes level and mode of an output, and so has no effect on what the video profile says.
class _trt__SetAudioOutputConfiguration { };
class _trt__SetAudioOutputConfigurationResponse { };
int __trt__SetAudioOutputConfiguration(_trt__SetAudioOutputConfiguration *trt__SetAudioOutputConfiguration, _trt__SetAudioOutputConfigurationResponse &trt__SetAudioOutputConfigurationResponse);
// Last of the Set group. The options that follow are meant to be asked before these, so a client
// knows which values will be taken.
class _trt__SetAudioDecoderConfiguration { };
class _trt__SetAudioDecoderConfigurationResponse { };
int __trt__SetAudioDecoderConfiguration(_trt__SetAudioDecoderConfiguration *trt__SetAudioDecoderConfiguration, _trt__SetAudioDecoderConfigurationResponse &trt__SetAudioDecoderConfigurationResponse);
// Options give ranges and not current values: the least and greatest x, y, width and height, for
// example. No range type is declared in this file.
class _trt__GetVideoSourceConfigurationOptions { };
class _trt__GetVideoSourceConfigurationOptionsResponse { };
int __trt__GetVideoSourceConfigurationOptions(_trt__GetVideoSourceConfigurationOptions *trt__GetVideoSourceConfigurationOptions, _trt__GetVideoSourceConfigurationOptionsResponse &trt__GetVideoSourceConfigurationOptionsResponse);
// If sizes are listed here, the Resolution in the current encoder configuration has to be among
// them, or a client may reject its own present setting.
class _trt__GetVideoEncoderConfigurationOptions { };
// The sizes could be a vector of tt__VideoResolution; ranges for rate and quality would need a new
// class with a least and a greatest value.
class _trt__GetVideoEncoderConfigurationOptionsResponse { };
int __trt__GetVideoEncoderConfigurationOptions(_trt__GetVideoEncoderConfigurationOptions *trt__GetVideoEncoderConfigurationOptions, _trt__GetVideoEncoderConfigurationOptionsResponse &trt__GetVideoEncoderConfigurationOptionsResponse);
// Optional tokens in such a request narrow the question to a configuration or a profile; they are
// skipped here.
class _trt__GetAudioSourceConfigurationOptions { };
class _trt__GetAudioSourceConfigurationOptionsResponse { };
int __trt__GetAudioSourceConfigurationOptions(_trt__GetAudioSourceConfigurationOptions *trt__GetAudioSourceConfigurationOptions, _trt__GetAudioSourceConfigurationOptionsResponse &trt__GetAudioSourceConfigurationOptionsResponse);
// With no options to offer, an empty element tells the client that there is nothing to set.
class _trt__GetAudioEncoderConfigurationOptions { };
class _trt__GetAudioEncoderConfigurationOptionsResponse { };
int __trt__GetAudioEncoderConfigurationOptions(_trt__GetAudioEncoderConfigurationOptions *trt__GetAudioEncoderConfigurationOptions, _trt__GetAudioEncoderConfigurationOptionsResponse &trt__GetAudioEncoderConfigurationOptionsResponse);
// No metadata type is declared, so the choices cannot be described beyond an empty answer.
class _trt__GetMetadataConfigurationOptions { };
class _trt__GetMetadataConfigurationOptionsResponse { };
int __trt__GetMetadataConfigurationOptions(_trt__GetMetadataConfigurationOptions *trt__GetMetadataConfigurationOptions, _trt__GetMetadataConfigurationOptionsResponse &trt__GetMetadataConfigurationOptionsResponse);
// The choices would include the tokens of the outputs, which GetAudioOutputs would have to list as
// well.
class _trt__GetAudioOutputConfigurationOptions { };
class _trt__GetAudioOutputConfigurationOptionsResponse { };
int __trt__GetAudioOutputConfigurationOptions(_trt__GetAudioOutputConfigurationOptions *trt__GetAudioOutputConfigurationOptions, _trt__GetAudioOutputConfigurationOptionsResponse &trt__GetAudioOutputConfigurationOptionsResponse);
// The options belong to the codecs the device can play, not to those it sends.
class _trt__GetAudioDecoderConfigurationOptions { };
class _trt__GetAudioDecoderConfigurationOptionsResponse { };
int __trt__GetAudioDecoderConfigurationOptions(_trt__GetAudioDecoderConfigurationOptions *trt__GetAudioDecoderConfigurationOptions, _trt__GetAudioDecoderConfigurationOptionsResponse &trt__GetAudioDecoderConfigurationOptionsResponse);
// Asks how many encoders can run at once for a source configuration, whose token is not read.
class _trt__GetGuaranteedNumberOfVideoEncoderInstances { };
// The standard requires a total here, so an empty element is not a count of zero; a client may
// fail to read it.
class _trt__GetGuaranteedNumberOfVideoEncoderInstancesResponse { };
int __trt__GetGuaranteedNumberOfVideoEncoderInstances(_trt__GetGuaranteedNumberOfVideoEncoderInstances *trt__GetGuaranteedNumberOfVideoEncoderInstances, _trt__GetGuaranteedNumberOfVideoEncoderInstancesResponse &trt__GetGuaranteedNumberOfVideoEncoderInstancesResponse);
// The settings come from the Multicast block of the encoder configuration, so an address and port
// given there should be usable if this operation is served.
class _trt__StartMulticastStreaming { };
class _trt__StartMulticastStreamingResponse { };
int __trt__StartMulticastStreaming(_trt__StartMulticastStreaming *trt__StartMulticastStreaming, _trt__StartMulticastStreamingResponse &trt__StartMulticastStreamingResponse);
// Undoes StartMulticastStreaming and not a stream that AutoStart has begun at power-up in general;
// the profile token that would name the stream is skipped.
class _trt__StopMulticastStreaming { };
class _trt__StopMulticastStreamingResponse { };
int __trt__StopMulticastStreaming(_trt__StopMulticastStreaming *trt__StopMulticastStreaming, _trt__StopMulticastStreamingResponse &trt__StopMulticastStreamingResponse);
// Asks the encoder for a key frame, so that a new viewer does not wait for the next one. With a
// GovLength of 50 at 25 frames a second that wait can be two seconds.
class _trt__SetSynchronizationPoint { };
class _trt__SetSynchronizationPointResponse { };
int __trt__SetSynchronizationPoint(_trt__SetSynchronizationPoint *trt__SetSynchronizationPoint, _trt__SetSynchronizationPointResponse &trt__SetSynchronizationPointResponse);
// The answer would be a tt__MediaUri, as for the stream, but for a still picture fetched by HTTP.
class _trt__GetSnapshotUri { };
// The stream address from GetStreamUri cannot stand in for it, as the client expects a single JPEG
// picture from it.
class _trt__GetSnapshotUriResponse { };
int __trt__GetSnapshotUri(_trt__GetSnapshotUri *trt__GetSnapshotUri, _trt__GetSnapshotUriResponse &trt__GetSnapshotUriResponse);

// Display service: DisplayBinding
//gsoap tls service name: DisplayBinding
//gsoap tls service namespace: http://www.onvif.org/ver10/display/wsdl
//gsoap tls service style: document
//gsoap tls service encoding: literal
//gsoap tls schema namespace: http://www.onvif.org/ver10/display/wsdl
//gsoap tls schema elementForm: qualified
//gsoap tls schema attributeForm: unqualified
class _tls__GetServiceCapabilities { };
// The display service has no block in tt__Capabilities, so this would be the place where its
// features are described.
class _tls__GetServiceCapabilitiesResponse { };
int __tls__GetServiceCapabilities(_tls__GetServiceCapabilities *tls__GetServiceCapabilities, _tls__GetServiceCapabilitiesResponse &tls__GetServiceCapabilitiesResponse);
// A layout places panes on a video output, which the request names by a token that is not read.
class _tls__GetLayout { };
class _tls__GetLayoutResponse { };
int __tls__GetLayout(_tls__GetLayout *tls__GetLayout, _tls__GetLayoutResponse &tls__GetLayoutResponse);
// A success would leave the client with a picture of the screen that differs from the real one,
// since the layout sent is skipped.
class _tls__SetLayout { };
class _tls__SetLayoutResponse { };
int __tls__SetLayout(_tls__SetLayout *tls__SetLayout, _tls__SetLayoutResponse &tls__SetLayoutResponse);
// Gives the layouts an output can show, so SetLayout may be asked only for one of them.
class _tls__GetDisplayOptions { };
class _tls__GetDisplayOptionsResponse { };
int __tls__GetDisplayOptions(_tls__GetDisplayOptions *tls__GetDisplayOptions, _tls__GetDisplayOptionsResponse &tls__GetDisplayOptionsResponse);
// The list form for one video output; the next operation takes one pane out of it and needs the
// pane's token too.
class _tls__GetPaneConfigurations { };
class _tls__GetPaneConfigurationsResponse { };
int __tls__GetPaneConfigurations(_tls__GetPaneConfigurations *tls__GetPaneConfigurations, _tls__GetPaneConfigurationsResponse &tls__GetPaneConfigurationsResponse);
// Differs from the one before by its final s, as in the media service, with the same risk of
// taking one for the other.
class _tls__GetPaneConfiguration { };
class _tls__GetPaneConfigurationResponse { };
int __tls__GetPaneConfiguration(_tls__GetPaneConfiguration *tls__GetPaneConfiguration, _tls__GetPaneConfigurationResponse &tls__GetPaneConfigurationResponse);
// Takes several panes in one call, so a handler that serves it has to decide whether one bad entry
// refuses them all.
class _tls__SetPaneConfigurations { };
class _tls__SetPaneConfigurationsResponse { };
int __tls__SetPaneConfigurations(_tls__SetPaneConfigurations *tls__SetPaneConfigurations, _tls__SetPaneConfigurationsResponse &tls__SetPaneConfigurationsResponse);
// The form for a single pane; its content is skipped as in the plural form.
class _tls__SetPaneConfiguration { };
class _tls__SetPaneConfigurationResponse { };
int __tls__SetPaneConfiguration(_tls__SetPaneConfiguration *tls__SetPaneConfiguration, _tls__SetPaneConfigurationResponse &tls__SetPaneConfigurationResponse);
// Creates a pane from a configuration that is not read.
class _tls__CreatePaneConfiguration { };
// The client needs the token of the new pane to change or delete it later, and this class has no
// member to return it.
class _tls__CreatePaneConfigurationResponse { };
int __tls__CreatePaneConfiguration(_tls__CreatePaneConfiguration *tls__CreatePaneConfiguration, _tls__CreatePaneConfigurationResponse &tls__CreatePaneConfigurationResponse);
// Both tokens, for the output and for the pane, are skipped, so no particular pane can be deleted.
class _tls__DeletePaneConfiguration { };
class _tls__DeletePaneConfigurationResponse { };
// The last operation of the binding. One added after it with the tls prefix joins the display
// service; for another service the prefix has to be one whose service directives stand above.
int __tls__DeletePaneConfiguration(_tls__DeletePaneConfiguration *tls__DeletePaneConfiguration, _tls__DeletePaneConfigurationResponse &tls__DeletePaneConfigurationResponse);
