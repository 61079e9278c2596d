// The parsing side of the reader: no thread, port or window here.
#include <cstdio>
#include <cstring>

#include "DBThread.h"
#include "platform/SystemClock.h"

namespace skyclock {

namespace {

// Gives -1 for a character that is no hex digit, which makes ParseNmea reject the checksum.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The decimal number of the first six characters (leading digits only).
int SixDigits(const std::string& field)
{
    int v = 0;
    for (size_t i = 0; i < 6 && i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

// Steps over n commas, then needs one more to close the field: in "RMC,143519,A" field 1 is
// "143519", but field 2 is empty because no comma follows the A.
std::string DBThread::GetField(const std::string& text, int n)
{
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t comma = text.find(',', start);
        if (comma == std::string::npos) return std::string();
        start = comma + 1;
    }
    const size_t end = text.find(',', start);
    if (end == std::string::npos) return std::string();
    return text.substr(start, end - start);
}

void DBThread::Receive(const char* data, int n)
{
    if (n <= 0) return;
    // Of an oversized read only the last kBufferSize bytes are kept, the newest ones.
    if (n > kBufferSize) {
        data += n - kBufferSize;
        n = kBufferSize;
    }
    // With 4900 bytes buffered, a read of 200 would reach 5100, so the old bytes are dropped and
    // fill_ becomes 200. A read of exactly 5000 fills the buffer; the extra array element then
    // takes ParseNmea's terminator.
    if (fill_ + n >= kBufferSize) {
        std::memcpy(buffer_, data, static_cast<size_t>(n));
        fill_ = n;
    } else {
        std::memcpy(buffer_ + fill_, data, static_cast<size_t>(n));
        fill_ += n;
    }
    ParseNmea();
}

// Drops bytes from the front and moves the rest down; memmove is needed because the two ranges can
// overlap.
void DBThread::Consume(size_t bytes)
{
    if (bytes >= static_cast<size_t>(fill_)) {
        fill_ = 0;
        return;
    }
    std::memmove(buffer_, buffer_ + bytes, static_cast<size_t>(fill_) - bytes);
    fill_ -= static_cast<int>(bytes);
}

// Shares lastStatus_ with the "TIME DETECTED" line, so either message holds back the other for 5
// s.
void DBThread::NotReceiving()
{
    const std::uint32_t now = clock_.Tick();
    if (sink_ && TickElapsed(lastStatus_, now) > 5000) {
        lastStatus_ = now;
        Post("GPS NOT RECEVIVING - CHECK ANTENNA");
    }
}

// A pass either returns or removes a bad sentence and looks again, so a good sentence behind a bad
// one is still found in the same call.
void DBThread::ParseNmea()
{
    for (;;) {
        buffer_[fill_] = 0;
        const std::string text(buffer_, static_cast<size_t>(fill_));
        const size_t rmc = text.find("RMC,");
        if (rmc == std::string::npos) return;
        // Used only once complete up to its "*hh".
        const size_t star = text.find('*', rmc);
        if (star == std::string::npos || star + 2 >= text.size()) {
            NotReceiving();
            return;
        }
        // The "$" must stand at most six characters before "RMC,": in "$GPRMC," the distance is 3.
        // A longer distance, or none, means the start of the sentence was lost.
        const size_t dollar = text.rfind('$', rmc);
        bool good = dollar != std::string::npos && rmc - dollar <= 6;
        if (good) {
            unsigned sum = 0;
            // The checksum is the XOR of the characters between "$" and "*", both excluded. The
            // digits "4B" give 4 * 16 + 11 = 75, which must equal sum.
            for (size_t i = dollar + 1; i < star; ++i) sum ^= static_cast<unsigned char>(text[i]);
            const int hi = HexDigit(text[star + 1]), lo = HexDigit(text[star + 2]);
            good = hi >= 0 && lo >= 0 && static_cast<unsigned>(hi * 16 + lo) == sum;
        }
        if (!good) {
            fprintf(stderr, "GPS: RMC sentence without a valid checksum dropped\n");
            // Removes everything up to and including the two checksum digits; without this the
            // loop would find the same sentence for ever.
            Consume(star + 3);
            continue;
        }
        const std::string sentence = text.substr(rmc, star - rmc);
        const std::string timeField = GetField(sentence, 1);
        const std::string dateField = GetField(sentence, 9);
        if (timeField.size() < 6 || dateField.size() < 6) {
            // No fix yet: the buffer is kept (and holds later sentences back).
            NotReceiving();
            return;
        }
        // Both fields are split by division: time 143519 gives 14, 35 and 19; date 150624 gives
        // day 15, month 6 and year 24 + 2000 = 2024. A fraction after the sixth digit is ignored.
        const int time = SixDigits(timeField), date = SixDigits(dateField);
        UtcTime t;
        t.hour = time / 10000;
        t.minute = (time % 10000) / 100;
        t.second = time % 100;
        t.day = date / 10000;
        t.month = (date % 10000) / 100;
        t.year = date % 100 + 2000;
        t.millisecond = 500;
        const std::uint32_t now = clock_.Tick();
        if (sink_ && TickElapsed(lastStatus_, now) > 5000) {
            lastStatus_ = now;
            char line[96];
            std::snprintf(line, sizeof line, "TIME DETECTED: %02d-%02d-%04d %02d:%02d:%02d", t.day, t.month, t.year,
                          t.hour, t.minute, t.second);
            Post(line);
        }
        // Whole minutes, rounded down: with period 60, an elapsed 59 min 59 s counts as 59 and is
        // not yet due. A period of 0 or less makes each usable sentence due.
        const std::uint32_t minutes = TickElapsed(lastSync_, now) / 60000u;
        fprintf(stderr, "DTIME:%d SYNCROTIME:%d ENABLE:%d\n", static_cast<int>(minutes), settings_.period,
                settings_.enable);
        const bool due = settings_.period <= 0 || minutes >= static_cast<std::uint32_t>(settings_.period);
        if (due && settings_.enable != 0) {
            // Stamped before the attempt, so a refused setting also waits a full period before the
            // next try.
            lastSync_ = now;
            Post("TIME SYNCRONIZATION");
            if (!SetSystemClockUtc(t))
                fprintf(stderr, "GPS: system clock not set to %s (refused or out of range)\n", FormatUtcTime(t).c_str());
        }
        // Also discards any later sentences in the buffer, whether or not the clock was set.
        fill_ = 0;
        return;
    }
}

} // namespace skyclock
