// Loaded into the test's sshd with LD_PRELOAD, this stands in for one entry of the shadow
// password file: getspnam answers for the user named in STILLWAVE_TEST_SHADOW_USER with the
// crypt(3) hash in STILLWAVE_TEST_SHADOW_HASH, so sshd's own password check (crypt and compare)
// runs against a password the test chose, without a system account or a change to /etc/shadow.
// Every other name goes to the C library. Built without the sanitizers: sshd is not.
#include <dlfcn.h>
#include <shadow.h>

#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) spwd* getspnam(const char* name)
{
    const char* user = std::getenv("STILLWAVE_TEST_SHADOW_USER");
    const char* hash = std::getenv("STILLWAVE_TEST_SHADOW_HASH");
    if (user && hash && name && std::strcmp(name, user) == 0) {
        static spwd entry;
        entry = spwd{};
        entry.sp_namp = const_cast<char*>(user);
        entry.sp_pwdp = const_cast<char*>(hash);
        // Never changed, never expiring: the checks that follow the password's pass.
        entry.sp_lstchg = -1;
        entry.sp_min = -1;
        entry.sp_max = -1;
        entry.sp_warn = -1;
        entry.sp_inact = -1;
        entry.sp_expire = -1;
        entry.sp_flag = ~0UL;
        return &entry;
    }
    using Lookup = spwd* (*)(const char*);
    static const Lookup next = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getspnam"));
    return next ? next(name) : nullptr;
}
