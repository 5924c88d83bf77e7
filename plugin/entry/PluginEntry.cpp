extern "C" __attribute__((visibility("default"))) int register_in_engine(void*) { return 0; }
