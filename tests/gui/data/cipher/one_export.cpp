// A cipher library that lacks seven of the eight exports.
extern "C" int EncryptMtoM() { return 0; }
