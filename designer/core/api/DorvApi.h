#pragma once
// Visibility of the shared core library and of plug-in factories. Everything is built
// with hidden visibility; only what is marked here is exported.
#define DORV_API __attribute__((visibility("default")))

// A plug-in's factory: the only symbol a plug-in exports.
#define DORV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

class wxWindow;
namespace cv { class Mat; }
