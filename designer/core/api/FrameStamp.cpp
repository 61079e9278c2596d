#include "FrameStamp.h"

void WriteFrameStamp(unsigned char* dst, const wxDateTime& frameTime)
{
    const wxDateTime::Tm tm = frameTime.GetTm(wxDateTime::Local);
    const int year = tm.year;
    const int ms = tm.msec;
    dst[0] = 0xAA;
    dst[1] = 0xBB;
    dst[2] = static_cast<unsigned char>(tm.mday);
    dst[3] = static_cast<unsigned char>(tm.mon);   // wxDateTime months count from January = 0
    dst[4] = static_cast<unsigned char>(year / 256);
    dst[5] = static_cast<unsigned char>(year % 256);
    dst[6] = static_cast<unsigned char>(tm.hour);
    dst[7] = static_cast<unsigned char>(tm.min);
    dst[8] = static_cast<unsigned char>(tm.sec);
    dst[9] = static_cast<unsigned char>(ms / 256);
    dst[10] = static_cast<unsigned char>(ms % 256);
    unsigned sum = 0;
    for (int i = 0; i < 11; ++i) sum += dst[i];
    dst[11] = static_cast<unsigned char>(sum & 0xFF);
}
