#include "app/ui/TimelapseDialog.h"

#include "archive/ArchiveSettings.h"
#include "archive/Archiver.h"
#include "platform/CallRelay.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QDateTimeEdit* DateTimeBox(const char* name, std::time_t when)
{
    auto* box = new QDateTimeEdit(QDateTime::fromSecsSinceEpoch(when));
    box->setObjectName(QString::fromLatin1(name));
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    box->setCalendarPopup(true);
    return box;
}

}  // namespace

TimelapseDialog::TimelapseDialog(Archiver& archiver, std::time_t now, QWidget* parent)
    : QDialog(parent),
      archiver_(archiver),
      from_(DateTimeBox("from", StartOfDay(StartOfDay(now) - 1))),
      to_(DateTimeBox("to", StartOfDay(now))),
      output_(new QLineEdit),
      progress_(new QProgressBar),
      outcome_(new QLabel),
      make_(new QPushButton(QStringLiteral("&Make"))),
      cancel_(new QPushButton(QStringLiteral("Cancel"))),
      relay_(new CallRelay(this))
{
    setWindowTitle(QStringLiteral("Make Timelapse"));
    const ArchiveSettings& settings = archiver.Current();
    const std::optional<std::string> name =
        TimelapseNameFor(settings.videoName, from_->dateTime().toSecsSinceEpoch(), nullptr);
    output_->setObjectName(QStringLiteral("output"));
    output_->setText(QString::fromStdString(settings.folder + "/" +
                                            name.value_or("timelapse.mp4")));
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    outcome_->setObjectName(QStringLiteral("outcome"));
    outcome_->setWordWrap(true);
    make_->setObjectName(QStringLiteral("make"));
    make_->setDefault(true);
    cancel_->setObjectName(QStringLiteral("cancel"));

    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &TimelapseDialog::ChooseOutput);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(output_, 1);
    outputRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&From"), from_);
    form->addRow(QStringLiteral("&To"), to_);
    auto* outputLabel = new QLabel(QStringLiteral("&Video"));
    outputLabel->setBuddy(output_);
    form->addRow(outputLabel, outputRow);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(make_, QDialogButtonBox::ActionRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    connect(make_, &QPushButton::clicked, this, &TimelapseDialog::Make);
    connect(cancel_, &QPushButton::clicked, this, &TimelapseDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(outcome_);
    layout->addWidget(buttons);
}

TimelapseDialog::~TimelapseDialog()
{
    if (running_)
        archiver_.CancelVideo();
}

QString TimelapseDialog::Outcome() const
{
    return outcome_->text();
}

void TimelapseDialog::Make()
{
    const std::time_t from = from_->dateTime().toSecsSinceEpoch();
    const std::time_t to = to_->dateTime().toSecsSinceEpoch();
    const QString output = output_->text().trimmed();
    if (to <= from || output.isEmpty()) {
        ShowFinished(false, to <= from ? QStringLiteral("\"To\" must come after \"From\".")
                                       : QStringLiteral("Choose where the video goes."));
        return;
    }
    // The archiver's thread reports through the relay, a child of the dialog: once the dialog
    // is gone its reports are dropped.
    const CallPoster poster = relay_->Poster();
    const bool started = archiver_.MakeVideo(
        from, to, output.toStdString(),
        [this, poster](std::size_t done, std::size_t total) {
            poster.Post([this, done, total] {
                ShowProgress(static_cast<int>(done), static_cast<int>(total));
            });
        },
        [this, poster, output](const TimelapseEncoder::Result& result) {
            const QString text =
                result.done ? QStringLiteral("Made %1 of %2 pictures.")
                                  .arg(output)
                                  .arg(result.frames)
                            : QStringLiteral("No video was made: %1.")
                                  .arg(QString::fromStdString(result.reason));
            poster.Post([this, done = result.done, text] { ShowFinished(done, text); });
        });
    if (!started) {
        ShowFinished(false, QStringLiteral("Another video is being made; try again when it is done."));
        return;
    }
    running_ = true;
    make_->setEnabled(false);
    progress_->setRange(0, 0);  // busy until the first picture is done
    outcome_->setText(QStringLiteral("Making the video..."));
}

void TimelapseDialog::ChooseOutput()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Timelapse Video"),
                                                      output_->text(),
                                                      QStringLiteral("MP4 videos (*.mp4)"));
    if (!file.isEmpty())
        output_->setText(file);
}

void TimelapseDialog::ShowProgress(int done, int total)
{
    progress_->setRange(0, total);
    progress_->setValue(done);
}

void TimelapseDialog::ShowFinished(bool made, const QString& text)
{
    running_ = false;
    make_->setEnabled(true);
    if (progress_->maximum() == 0)
        progress_->setRange(0, 1);
    progress_->setValue(made ? progress_->maximum() : 0);
    outcome_->setText(text);
    cancel_->setText(QStringLiteral("Close"));
    Q_EMIT Finished(made);
}

void TimelapseDialog::reject()
{
    // The first Cancel stops the video being made; the dialog closes once it has.
    if (running_) {
        archiver_.CancelVideo();
        outcome_->setText(QStringLiteral("Cancelling..."));
        return;
    }
    QDialog::reject();
}

}  // namespace stillwave
