#pragma once
// The RTSP path of a live stream: "/" and the stream name percent-encoded (UTF-8, the
// unreserved characters kept), so "Gate 1" is served at "/Gate%201". The ONVIF media answers
// build their stream address with the same helper.
#include <string>
#include <wx/string.h>
#include "DorvApi.h"

DORV_API std::string StreamPath(const wxString& name);
