#pragma once
// The main window's test picture for the stream named "testStream": 640 x 480 red with a
// white vertical band 50 columns wide, starting at the given column and wrapping at the
// right edge; the window moves it one column a tick.
#include <cstdint>
#include <vector>

constexpr int kTestStreamWidth = 640;
constexpr int kTestStreamHeight = 480;

void MakeTestStreamPicture(int bandColumn, std::vector<uint8_t>& rgb);
