#pragma once

#include <QDialog>

#include <ctime>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace stillwave {

class Archiver;
class CallRelay;

// "Make Timelapse": the video of the archive's pictures over a range the user chooses (the day
// before, to begin with), made on the archiver's video thread while the dialog shows its
// progress; Cancel stops it, leaving no video behind. Closing the dialog cancels a run too.
class TimelapseDialog : public QDialog {
    Q_OBJECT
public:
    // The archiver must outlive the dialog. `now` picks the range shown first.
    TimelapseDialog(Archiver& archiver, std::time_t now, QWidget* parent = nullptr);
    ~TimelapseDialog() override;

    QPushButton* MakeButton() const { return make_; }
    QPushButton* CancelButton() const { return cancel_; }
    QProgressBar* Progress() const { return progress_; }
    QLineEdit* OutputBox() const { return output_; }
    QDateTimeEdit* FromBox() const { return from_; }
    QDateTimeEdit* ToBox() const { return to_; }
    // What the last run ended with: "Made ..." or why not.
    QString Outcome() const;

    void reject() override;

Q_SIGNALS:
    void Finished(bool made);

private:
    void Make();
    void ChooseOutput();
    void ShowProgress(int done, int total);
    void ShowFinished(bool made, const QString& text);

    Archiver& archiver_;
    QDateTimeEdit* from_;
    QDateTimeEdit* to_;
    QLineEdit* output_;
    QProgressBar* progress_;
    QLabel* outcome_;
    QPushButton* make_;
    QPushButton* cancel_;
    CallRelay* relay_;
    bool running_ = false;
};

}  // namespace stillwave
