#pragma once
// "Find drives": the settings dialog's sweep of a serial line for drives
// whose station, rate and format nobody remembers.  The sweep runs on a
// thread of its own; the list fills as drives answer, Cancel stops it
// within a probe, and choosing a found drive hands it to the settings.

#include "drivescan.h"

#include <QDialog>
#include <atomic>

class BackgroundJob;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class FindDrives : public QDialog
{
    Q_OBJECT

public:
    explicit FindDrives(const QString &device, QWidget *parent = nullptr);
    ~FindDrives() override;

    bool isScanning() const;
    // The drive chosen with "Use", once the dialog was accepted.
    DriveScan::Found chosen() const { return m_chosen; }

public slots:
    void start();
    void cancel();

signals:
    // The sweep has ended, run out or cancelled.
    void finished();

protected:
    void reject() override;

private:
    void onFound(const DriveScan::Found &drive);
    void onProgress(int done, int total, const QString &where);
    void onNote(const QString &text);
    void onEnded();
    // Stops the sweep within a probe and waits for it.
    void stop();
    void use();

    QString m_device;
    QLineEdit *m_bauds;
    QLineEdit *m_formats;
    QLineEdit *m_stations;
    QProgressBar *m_progress;
    QLabel *m_where;
    QLabel *m_notes;
    QListWidget *m_list;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QPushButton *m_use;
    QVector<DriveScan::Found> m_drives;
    DriveScan::Found m_chosen;
    std::atomic<bool> m_cancelFlag{false};
    BackgroundJob *m_job;
    // The sweep's outcome: written by the sweep, read once it has ended.
    bool m_scanOk = false;
    QString m_scanError;
};
