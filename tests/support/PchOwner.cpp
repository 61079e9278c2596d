// The program that owns the precompiled header every test program reuses (see
// dorv_add_gtest): it is built with the test programs' flags so the header fits them.
int main() { return 0; }
