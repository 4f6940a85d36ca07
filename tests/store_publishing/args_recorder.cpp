// Writes its own /proc/self/cmdline to the file named by PELORA_ARGS_OUT,
// under a temporary name first so a reader never sees half of it.
#include <cstdio>
#include <cstdlib>
#include <string>

int main()
{
    const char *out = std::getenv("PELORA_ARGS_OUT");
    if (!out)
        return 2;
    FILE *in = std::fopen("/proc/self/cmdline", "rb");
    if (!in)
        return 1;
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf, in);
    std::fclose(in);
    const std::string tmp = std::string(out) + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return 1;
    std::fwrite(buf, 1, n, f);
    std::fclose(f);
    return std::rename(tmp.c_str(), out) == 0 ? 0 : 1;
}
