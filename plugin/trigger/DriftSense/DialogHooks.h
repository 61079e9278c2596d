#pragma once
// The motion trigger's part of the settings dialog: its grid of output logic and motion
// values, and the outline colour that follows the trigger output. Pin-state answers are
// of no use to it.
#include "MyTrigger.h"
#include "SettingsDlg.h"

namespace driftsense {

class DialogHooks : public trigger::SettingsHooks {
public:
    explicit DialogHooks(MyTrigger& trigger) : trigger_(trigger) {}

    void BuildGrid(wxPropertyGrid& grid, const std::vector<trigger::BoardEntry>& boards) override;
    void Apply(wxPropertyGrid& grid) override;
    void Measure(const cv::Mat& crop) override;
    trigger::ViewStyle Style() override;

private:
    MyTrigger& trigger_;
};

}  // namespace driftsense
