// The drop package reader on arbitrary bytes, as the binary and as the XML
// form: packages are files that any program may put into the DropData folder.
#include "foundation/ContentPackager.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ContentPackager packager(std::string("/tmp/pelora-fuzz-package/"));
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (packager.readBinaryPackage(bytes)) {
        // A package that loads has lengths that match its bytes.
        const PackageItem &item = packager.item();
        if (item.content.size() + item.secondBlob.size() > size)
            __builtin_trap();
    }
    packager.readXmlPackageData(bytes);
    return 0;
}
