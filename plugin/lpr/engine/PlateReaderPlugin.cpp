/*
 * Connects the host's plug-in calls to one engine. Start loads the templates and the character
 * model and sets the height limits, ProcessFrame runs a frame, and GetResult copies out what the
 * engine holds until ClearResults. Exceptions from a frame end here, and LprResultInfo packs the
 * template details of a read into one tagged text.
 */
#include "PlateReaderPlugin.h"
#include <cstdio>
#include "OcrModelPath.h"
#include "Utf8Text.h"

MyLPR::MyLPR(const PlateReaderIdentity& identity, const LprProfile& profile)
    : engine(profile), identity_(identity) {}

int MyLPR::Start(LprStartArgs args) {
    // Read replaces the former set, also when it fails, so a new start keeps no templates of an
    // earlier project.
    engine.templateSet.Read(args.templatesFile, engine.profile.verbose);
    const wxString model = FindOcrModel(args.templatesFile);
    if (!model.empty()) engine.classifier.Load(ToUtf8(model));  // without a model no text is ever read
    engine.widthPercent = 50;
    engine.minAspect = 6;
    engine.minCharHeight = args.minCharHeight;
    engine.maxCharHeight = args.maxCharHeight;
    return 0;
}

int MyLPR::ProcessFrame(cv::Mat* image) {
    // Nothing crosses the plug-in interface but 0: a frame the engine cannot take is not
    // read, and a failure inside it (an allocation among them) drops the frame.
    if (!image || image->empty()) return 0;
    const int channels = image->channels();
    if (channels != 1 && channels != 3 && channels != 4) return 0;
    try {
        engine.ProcessImage(image);
    } catch (const std::exception& e) {
        DropFrame(e.what());
    } catch (...) {
        DropFrame("unknown exception");
    }
    return 0;
}

void MyLPR::DropFrame(const char* what) {
    // A failure may leave candidates half analysed, so the frame images and the results go
    // together; the plug-in can then take the next frame.
    engine.ReleaseFrame();
    engine.ClearResults();
    if (!failureReported_) std::fprintf(stderr, "%s: frame dropped: %s\n", identity_.type, what);
    failureReported_ = true;
}

wxString MyLPR::LprResultInfo(const CandidatoTarga& c, bool templatesOn) {
    // The arguments below must follow the order of these tags. The closing tags are written with a
    // backslash.
    const char* fmt =
        "<NUMROW>%d<\\NUMROW><CID>%d<\\CID><CLAB>%s<\\CLAB><LISTTEMPL>%s<\\LISTTEMPL><BESTTEMPL>%s<\\BESTTEMPL>"
        "<FFBEST>%d<\\FFBEST><PERC>%d<\\PERC><ORIG>%s<\\ORIG><FFORIG>%d<\\FFORIG>";
    if (!templatesOn) {
        wxString n = "TEMPL. NOT USED";
        return wxString::Format(fmt, 0, -1, n, n, n, 0, 0, n, c.formFactor);
    }
    PlateTemplate read, templ;
    read.isoCountry = templ.isoCountry = "UNDEF";
    read.readMask = templ.readMask = "-";
    read.idCountry = templ.idCountry = -1;
    // Without a matched template the placeholders above stay, while the row count, the original
    // reading and the form factor are still those of the candidate.
    if (c.bestRead.templateIndex >= 0) {
        read = c.bestRead;
        templ = c.bestTemplate;
    }
    wxString list = templ.templ1;
    if (c.rowCount == 2) list = templ.templ1 + "#" + templ.templ2;
    return wxString::Format(fmt, c.rowCount, templ.idCountry, templ.isoCountry, list, read.readMask,
                            (templ.ffMin + templ.ffMax) / 2, read.score, c.originalRead.readMask, c.formFactor);
}

int MyLPR::GetResult(int index, wxString* plate, int* score, int rect[4], int* charHeight, int* templateMatch,
                     wxString* info) {
    // An index out of range still fills each output the caller passed, so no old value is left in
    // it. Any pointer may be null.
    if (index < 0 || index >= engine.ResultCount()) {
        if (plate) *plate = "-";
        if (score) *score = 0;
        if (rect) rect[0] = rect[1] = rect[2] = rect[3] = 0;
        if (charHeight) *charHeight = 0;
        if (templateMatch) *templateMatch = -1;
        if (info) *info = " ";
        return -1;
    }
    const CandidatoTarga& c = engine.Result(index);
    if (plate) *plate = c.text;
    // This is the summed character confidence; the template score travels in the info text as
    // PERC.
    if (score) *score = c.confidenceSum;
    if (rect) { rect[0] = c.x; rect[1] = c.y; rect[2] = c.w; rect[3] = c.h; }
    if (charHeight) *charHeight = c.charHeight;
    if (templateMatch) *templateMatch = c.bestRead.templateIndex;
    if (info) *info = LprResultInfo(c, engine.templateSet.useTempl != 0);
    return index;
}
