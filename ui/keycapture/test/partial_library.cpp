// A capture library that lacks two of its three entry points.
extern "C" __attribute__((visibility("default"))) void installhook(void*) {}
