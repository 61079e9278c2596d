#pragma once
// One transit of the site database and its images, as the transit server reads them.
// Texts are UTF-8; a time that was NULL or could not be read stays invalid.
#include <string>
#include <vector>
#include <wx/datetime.h>

struct TransitImage {
    std::string path;
    std::string plate;
    wxDateTime ocrTime;
    wxDateTime imageTime;
    int redDelta = 0;
    int yellowDelta = 0;
    int siteId = 0;
    int position = 0;
    int sceneFlag = 0;
};

struct TransitRecord {
    int id = 0;
    std::string plate;
    std::string imageFile;
    std::string town;
    std::string address;
    std::string lane;
    int placeId = 0;
    wxDateTime transitTime;
    wxDateTime redTime;
    wxDateTime yellowTime;
    std::vector<TransitImage> sceneImages;
    std::vector<TransitImage> ocrImages;
};
