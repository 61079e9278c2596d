#pragma once
// Tuning of one edition of the plate reader. The multi-threaded edition is the default; the
// single-threaded edition differs only in the values below.
struct LprProfile {
    bool threaded = true;          // band threads and candidate workers
    bool bandSearch = true;        // four vertical bands (the right remainder is not searched)
    bool refineRejections = true;  // odd-shape and solid-block rejections of the refinement
    int normHeight = 32;           // character height the candidates are scaled to
    int smoothAperture = 49;       // long side of the local-background smoothing
    bool testCG = true;            // c / g decision
    bool roundToD = true;          // best o / 0 turned into d when d is as likely
    // Template matching.
    bool starMatches = false;      // "*" matches any mask symbol
    int countPenalty = 25;         // per unit of difference in C and N counts
    bool formFactorWindow = false; // only templates with FFMIN <= formFactor < FFMAX take part
    bool productScore = false;     // score = ff * similarity / 100 instead of their mean
    bool strictTies = false;       // tie rules of the single-threaded edition
    bool verbose = false;          // echo template blocks and matches
    int maxWorkers = 4;            // bound on concurrent candidate workers

    static LprProfile MultiThreaded() { return LprProfile(); }
    static LprProfile SingleThreaded() {
        LprProfile p;
        p.threaded = false;
        p.bandSearch = false;
        p.refineRejections = false;
        p.normHeight = 36;
        p.smoothAperture = 55;
        p.testCG = false;
        p.roundToD = false;
        p.starMatches = true;
        p.countPenalty = 10;
        p.formFactorWindow = true;
        p.productScore = true;
        p.strictTies = true;
        p.verbose = true;
        return p;
    }
};
