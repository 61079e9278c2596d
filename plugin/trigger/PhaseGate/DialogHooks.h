#pragma once
// The traffic-light trigger's part of the settings dialog: its grid of board pins, time
// limits and motion values, the pin choices that follow the chosen boards, the lamps of
// the pin-state answers and the outline colour that follows motion and the red lamp.
#include "MyTrigger.h"
#include "SettingsDlg.h"

namespace phasegate {

class DialogHooks : public trigger::SettingsHooks {
public:
    explicit DialogHooks(MyTrigger& trigger) : trigger_(trigger) {}

    void BuildGrid(wxPropertyGrid& grid, const std::vector<trigger::BoardEntry>& boards) override;
    void Apply(wxPropertyGrid& grid) override;
    void GridChanged(wxPropertyGridEvent& event, wxPropertyGrid& grid,
                     const std::vector<trigger::BoardEntry>& boards) override;
    void PinAnswer(const wxString& pinStates, trigger::ViewFrame& view) override;
    void Measure(const cv::Mat& crop) override;
    trigger::ViewStyle Style() override;

private:
    MyTrigger& trigger_;
};

}  // namespace phasegate
