// A cipher library with all eight exports. They are resolved, never called.
extern "C" {
int EncryptMtoM() { return 0; }
int EncryptFtoM() { return 0; }
int EncryptMtoF() { return 0; }
int EncryptFtoF() { return 0; }
int DecryptMtoM() { return 0; }
int DecryptFtoM() { return 0; }
int DecryptMtoF() { return 0; }
int DecryptFtoF() { return 0; }
}
