// Builds the character model "ocr.dat" from a folder of labelled character images.
// Usage: ocrbuild <training folder> <output file>
#include <cstdio>
#include <string>
#include "OcrModelBuilder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <training folder> <output ocr.dat>\n", argv[0]);
        return 2;
    }
    OcrModelBuilder builder;
    int n = LoadTrainingFolder(argv[1], builder);
    printf("ocrbuild: %d character images from %s\n", n, argv[1]);
    std::string error;
    if (!builder.Build(&error)) {
        fprintf(stderr, "ocrbuild: %s\n", error.c_str());
        return 1;
    }
    if (!builder.Write(argv[2])) {
        fprintf(stderr, "ocrbuild: cannot write %s\n", argv[2]);
        return 1;
    }
    int tested = 0;
    double acc = builder.HeldBackAccuracy(argv[2], &tested);
    printf("ocrbuild: held-back accuracy %.1f%% of %d images; model written to %s\n", acc * 100.0, tested, argv[2]);
    return 0;
}
