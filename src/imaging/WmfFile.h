#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace stillwave {

// Both metafile kinds share the "wmf/emf" image type; only the file's first bytes tell them
// apart: an enhanced metafile opens with record type 1 and carries " EMF" at byte 40.
enum class MetafileKind { Wmf, Emf, Other };
MetafileKind IdentifyMetafile(std::span<const std::uint8_t> data);

// The page of a placeable metafile in the renderer's device units (points, 1/72 inch): the
// header's rectangle seen through the window origin the file sets first.
struct WmfPage {
    bool placeable = false;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Checks the structure of a Windows metafile before the renderer sees it: an optional
// placeable header (with a non-zero unit count per inch), the standard header, and records that
// each lie inside the file up to the end-of-file record. On success `prepared` holds the file
// cut after that record, with the header's largest-record and file sizes set to the true ones:
// the renderer sizes its record buffer from the header and must not trust the file for it.
bool PrepareWmf(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& prepared,
                WmfPage& page, std::string& error);

}  // namespace stillwave
