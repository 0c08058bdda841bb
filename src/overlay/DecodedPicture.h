#pragma once

#include "imaging/Picture.h"
#include "overlay/OverlayElement.h"

#include <string>

namespace stillwave {

// A picture element's file as it was last decoded, before the element's effect chain ran over
// it. Preparing the element again (after a change of its chain, box or key colour) starts from
// this copy for as long as the file keeps the stamp it had when it was read, so that only a
// changed file is read and decoded again.
struct DecodedPicture {
    std::string path;
    FileStamp stamp;
    Picture picture;
};

}  // namespace stillwave
