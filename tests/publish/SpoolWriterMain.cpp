// A process that writes pictures into an upload spool until it is killed: a queue whose
// destination is down, fed one picture after another, saying "spooled N" once the N-th is safe.
// With a second argument K, the K-th write stops for good before its data reaches the disk and
// "stalled" is printed, so that a kill then leaves that write's temporary behind.

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "FakeDestination.h"
#include "SpoolPictures.h"
#include "log/EventLog.h"
#include "platform/AtomicFile.h"
#include "platform/UserStore.h"
#include "publish/UploadQueue.h"

namespace {

int stallAtWrite = 0;

bool StallOneWrite(stillwave::AtomicFile::Step step)
{
    static int syncs = 0;
    if (step == stillwave::AtomicFile::Step::Sync && ++syncs == stallAtWrite) {
        std::printf("stalled\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace stillwave;
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s SPOOL-FOLDER [STALLED-WRITE]\n", argv[0]);
        return 2;
    }
    if (argc == 3) {
        stallAtWrite = std::stoi(argv[2]);
        AtomicFile::SetFaultHookForTesting(&StallOneWrite);
    }
    QCoreApplication app(argc, argv);
    UserStore store;
    EventLog log(store);
    auto destination = std::make_shared<test::FakeDestination>(test::FakeDestination::Mode::Fail);
    UploadQueue queue(argv[1], destination, log);
    for (int i = 0; i < 200; ++i) {
        if (!queue.Submit(test::kCurrentName, test::ArchiveName(i),
                          test::PictureBytes(i, test::kWriterPictureBytes)))
            return 1;
        while (queue.Status().spooled < static_cast<std::uint64_t>(i) + 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("spooled %d\n", i + 1);
        std::fflush(stdout);
    }
    return 0;
}
