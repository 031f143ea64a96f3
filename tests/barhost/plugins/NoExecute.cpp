// A shared object that loads but exports no Execute.
extern "C" __attribute__((visibility("default"))) int Compute(int x) { return x + 1; }
