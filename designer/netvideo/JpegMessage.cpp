/*
 * Turns a picture into one framed JPEG message. BuildJpegMessage converts the pixels to BGR,
 * scales them to the size JpegSendSize gives, encodes them, and puts JpegMessageHeader's bytes in
 * front and the end bytes behind. The caller's vector is touched only after encoding has
 * succeeded, so a failed call leaves it as it was.
 */
#include "JpegMessage.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

void JpegSendSize(int sizeMode, int width, int height, int& outWidth, int& outHeight)
{
    outWidth = width;
    outHeight = height;
    if (sizeMode != 0 && sizeMode != 1) return;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    outWidth = sizeMode == 0 ? 352 : 704;
    // Only the ratio is single precision: 352 / 1.7777778f is just below 198.
    outHeight = static_cast<int>(static_cast<double>(outWidth) / static_cast<double>(aspect));
}

void JpegMessageHeader(const std::tm& queued, size_t jpegLength, uint8_t header[12])
{
    const int year = queued.tm_year + 1900;
    header[0] = 0x20;
    header[1] = 0xAA;
    header[2] = static_cast<uint8_t>(year / 100);
    header[3] = static_cast<uint8_t>(queued.tm_mon);
    header[4] = static_cast<uint8_t>(queued.tm_mday);
    header[5] = static_cast<uint8_t>(queued.tm_hour);
    header[6] = static_cast<uint8_t>(queued.tm_min);
    header[7] = static_cast<uint8_t>(queued.tm_sec);
    // Only 16 bits of the length travel: peers read the message up to its end bytes.
    header[8] = static_cast<uint8_t>((jpegLength >> 8) & 0xFF);
    // A JPEG of 70000 bytes (0x11170) is sent as 0x11 0x70, which reads as 4464.
    header[9] = static_cast<uint8_t>(jpegLength & 0xFF);
    header[10] = 0;
    header[11] = 0;
}

int BuildJpegMessage(int sizeMode, const cv::Mat& picture, const std::tm& queued, std::vector<uint8_t>& message)
{
    if (picture.empty() || picture.depth() != CV_8U) return -1;
    if (picture.rows <= 0) return -2;
    cv::Mat bgr;
    switch (picture.channels()) {
    case 1: cv::cvtColor(picture, bgr, cv::COLOR_GRAY2BGR); break;
    // OpenCV's encoder expects BGR order; without the swap red and blue would change places.
    case 3: cv::cvtColor(picture, bgr, cv::COLOR_RGB2BGR); break;
    case 4: cv::cvtColor(picture, bgr, cv::COLOR_RGBA2BGR); break;
    default: return -1;
    }
    int w = 0, h = 0;
    JpegSendSize(sizeMode, bgr.cols, bgr.rows, w, h);
    // A very wide picture can scale down to no rows: 800 x 1 in mode 0 gives a height of 0.
    if (w <= 0 || h <= 0) return -2;
    if (w != bgr.cols || h != bgr.rows) {
        cv::Mat scaled;
        cv::resize(bgr, scaled, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
        bgr = scaled;
    }
    std::vector<uint8_t> jpeg;
    if (!cv::imencode(".jpg", bgr, jpeg)) return -1;
    // Sized before the header is written, since that writes 12 bytes straight into the vector's
    // storage.
    message.resize(12 + jpeg.size() + 2);
    JpegMessageHeader(queued, jpeg.size(), message.data());
    std::copy(jpeg.begin(), jpeg.end(), message.begin() + 12);
    message[12 + jpeg.size()] = 0xEE;
    message[13 + jpeg.size()] = 0xEE;
    return 1;
}
