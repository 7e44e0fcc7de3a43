#pragma once
// The communication monitor: every frame sent and received on the link in
// use, with its time, direction, bytes and meaning, and the counters of what
// went wrong.  It captures only while shown and not paused, and keeps the
// last FrameLog::Capacity frames, so a day-long run costs bounded memory;
// while it does not capture, the log's ring is given back.

#include "basefun.h"
#include "framelog.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

// The frames the window holds, oldest first; decoded when a row is drawn.
class FrameTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TimeColumn, LinkColumn, DirectionColumn, BytesColumn, DecodedColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends and drops the oldest beyond FrameLog::Capacity.
    void append(const std::vector<CapturedFrame> &frames);
    void clear();
    const CapturedFrame &frame(int row) const { return m_frames[size_t(row)]; }
    QString text(int row, int column) const;

private:
    std::deque<CapturedFrame> m_frames;
};

class ComMonitor : public QWidget, public basefun
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 100;
    using FileNameAsker = std::function<QString(const QString &proposed)>;

    explicit ComMonitor(QWidget *parent = nullptr);
    ~ComMonitor() override;

    FrameTableModel *model() const { return m_model; }
    // Memory held for taking frames from the log, beside the frames shown.
    size_t takingBytes() const { return m_incoming.capacity() * sizeof(CapturedFrame); }
    bool isPaused() const { return m_paused; }
    // Writes the frames shown and the counters as text; false (with a box
    // that says why) when the file cannot be written.
    bool SaveTo(const QString &fileName);
    void setFileNameAsker(FileNameAsker asker) { m_askFileName = std::move(asker); }

public slots:
    void on_pBPause_clicked();
    void on_pBClear_clicked();
    void on_pBSave_clicked();
    // Takes what the links captured since the last refresh.
    void Refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateCapture();
    void showCounts();

    FrameTableModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QPushButton *m_pause = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_counters[FrameLog::CounterCount] = {};
    QTimer *m_refresh = nullptr;
    bool m_paused = false;
    quint64 m_taken = 0;
    // Kept between refreshes so taking frames allocates nothing under the
    // log's lock.
    std::vector<CapturedFrame> m_incoming;
    FileNameAsker m_askFileName;
};
