// A process that feeds a transit store five reads a second until it is killed, for the tests
// that kill a site in the middle of its work. Each plate is printed on the standard output
// (and flushed) just before it is handed over.
//   transitstore_feeder <program folder> <server> <database> <user> <password> <place id>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "DBThread.h"

int main(int argc, char** argv)
{
    if (argc != 7) {
        fprintf(stderr, "usage: %s FOLDER SERVER DATABASE USER PASSWORD PLACE\n", argv[0]);
        return 2;
    }
    TransitStoreSettings s;
    s.server = wxString::FromUTF8(argv[2]);
    s.database = wxString::FromUTF8(argv[3]);
    s.user = wxString::FromUTF8(argv[4]);
    s.password = wxString::FromUTF8(argv[5]);
    s.laneId = 1;
    DBThread store(s, argv[1]);
    store.Run();
    for (int i = 0;; ++i) {
        char plate[16];
        snprintf(plate, sizeof plate, "KIL%04d", i);
        TransitRecord t;
        t.plate = plate;
        t.laneName = "Kill gate";
        t.placeId = atoi(argv[6]);
        t.imageFile = wxString("/img/") + plate + ".jpg";
        t.transitTime = wxDateTime::UNow();
        t.isoCountry = "HR";
        printf("%s\n", plate);
        fflush(stdout);
        store.AddTransit(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}
