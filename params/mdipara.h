#pragma once
// The parameter window: the group tree, the table of one group, the tool box
// and a status bar with a progress bar.  It shows the parameter document (the
// working copy of the drive's parameters, with where each value came from),
// has the parameter transfer move it to and from the drive, asks the user
// before values are lost or files replaced, tells outcomes in boxes, and opens
// the edit dialog on a double-click.

#include "basefun.h"
#include "paradocument.h"
#include "paratransfer.h"
#include "parawords.h"

#include <QIcon>
#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <QVector>
#include <functional>

class ComDis;
class InputPara;
class ParamReply;
class ParaCompare;
class SeriesCatalogue;

class QAction;
class QLabel;
class QProgressBar;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class MDIPara : public QMainWindow, public basefun
{
    Q_OBJECT

public:
    static constexpr int ChunkSize = ParaTransfer::ChunkSize;
    static constexpr int RefreshMs = 100;
    // Watched rows are read again this often while the window shows.
    static constexpr int WatchMs = 500;

    enum Column { ColCode = 0, ColName = 1, ColDefault = 2, ColMemory = 3, ColUnit = 4, ColumnCount = 5 };
    enum CommStateValue {
        CommIdle = ParaTransfer::Idle,
        CommUpload = ParaTransfer::Upload,
        CommDownload = ParaTransfer::Download,
        CommDownloadAll = ParaTransfer::DownloadAll
    };

    // Asks the user for a file name: for saving (save true) with `proposed`
    // offered, or for opening.  An empty answer means cancelled.  Tests
    // install their own so that no dialog blocks.
    using FileNameAsker = std::function<QString(bool save, const QString &proposed)>;

    // The dispatcher it reads and writes through and the catalogue it
    // shows; both outlive the window.
    MDIPara(ComDis &dispatcher, SeriesCatalogue &series, QWidget *parent = nullptr);
    ~MDIPara() override;

    void InitUI();
    void InitGroupParaUI(const QStringList &names);
    bool ShowGroupPara(int group);
    void SetTableItem(int row, int column, const QString &text, Qt::Alignment alignment);

    // The group number in a tree text's second and third characters; 0 when
    // they are not digits.
    static int GroupOfName(const QString &name);

    ParaStore &store() { return m_document.store(); }
    const ParaStore &store() const { return m_document.store(); }
    ParaDocument &document() { return m_document; }
    ParaTransfer *transfer() const { return m_transfer; }
    int commState() const { return int(m_transfer->kind()); }
    int shownGroup() const { return m_shownGroup; }
    QTableWidget *table() const { return MdiPara; }
    QTreeWidget *groupTree() const { return GroupTreeDis; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *pendingLabel() const { return m_pending; }
    InputPara *inputDialog() const { return m_input; }
    ParaCompare *compareWindow() const { return m_compare; }
    QToolButton *toolButton(const QString &objectName) const;
    void setFileNameAsker(FileNameAsker asker) { m_askFileName = std::move(asker); }

    // Watched rows are read from the drive every WatchMs while the window
    // shows and the link is free; an unwritten value is not replaced (the
    // drive's value is shown in the row's tip).  The table's context menu
    // offers watchAction(true) "Watch" and watchAction(false) "Stop
    // watching" for the selected rows.
    void setWatched(int group, int index, bool on);
    bool watched(int catalogueRow) const { return m_watched.contains(catalogueRow); }
    QAction *watchAction(bool on) const { return on ? m_watchOn : m_watchOff; }
    QTimer *watchTimer() const { return m_watchTimer; }
    // Ticks every RefreshMs while the window shows and a run is on.
    QTimer *refreshTimer() const { return RefreshTimer; }

    // Writes a report of every group to `fileName`; false when it could not
    // be written (the user has been told).  The window's view is unchanged.
    bool SaveReport(ParaFile::Layout layout, const QString &fileName);
    // Takes the values of a report of either layout as loaded, not yet
    // written values.  Answers the number taken, or -1 when the file was
    // refused (the user has been told; nothing is stored).
    // *notes gets what the user is told beside the count.
    int LoadReport(const QString &fileName, QStringList *notes = nullptr);
    // Stores values as loaded from a file (or kept as read from the drive
    // when the drive already holds them); answers how many are now waiting.
    int TakeLoadedValues(const QVector<ParaFile::Value> &values);
    // The name offered for a report: series, date and time, layout.
    QString ProposedName(ParaFile::Layout layout) const;
    // Before unwritten rows would be lost (the program closes, another series
    // is loaded): asks whether to save them to a data report first, discard
    // them, or cancel.  True when the caller may go on; false on Cancel or
    // when the save did not happen.  True at once when nothing waits.
    bool confirmDiscard(const QString &reason);
    // Before the settings dialog loads `series` and opens the link to
    // `drive` (ComDis::DriveName): when either is not the one the values
    // belong to, asks about the unwritten rows as confirmDiscard does.  True
    // when the caller may go on; the values themselves go once the new
    // series or link is in use.
    bool confirmDriveChange(const QString &series, const QString &drive);
    // "KT100 · Modbus-RTU ttySIM0, station 5": whose values the window shows.
    QString sourceText() const;
    QLabel *sourceLabel() const { return m_source; }

public slots:
    void updateUI(bool updateData);
    void RefUI();
    void getInputData(uint group, uint index, uint data);
    void DealComm();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void on_GroupTreeDis_itemClicked(QTreeWidgetItem *item, int column);
    void on_MdiPara_cellClicked(int row, int column);
    void on_pbReadAll_clicked();
    void on_PbDownLoad_clicked();
    void on_PbDownLoadAll_clicked();
    void on_PbSavetoFile_clicked();
    void on_PbSavetoData_clicked();
    void on_PbOpenFile_clicked();
    void on_PbCompare_clicked();

private:
    void InitToolBox();
    void InitWatch();
    // Watch or stop watching the rows selected in the table.
    void WatchSelected(bool on);
    void UpdateWatchActions();
    // The timer runs while a row is watched and the window shows.
    void UpdateWatchTimer(bool visible);
    // The refresh ticks run only while a run is on and the window shows.
    void UpdateRefreshTimer();
    // Starts a pass over the watched rows unless one is still under way.
    void WatchTick();
    // Reads the next run of watched rows; a link held by anyone else ends
    // the pass (the next tick tries again, nothing waits in a queue).
    void WatchNext();
    void WatchEnded();
    // Sizes the store to the catalogue when the catalogue has changed; the
    // values are kept when the new catalogue has the same parameters.
    bool SyncStore();
    // The status bar and the title name the series and drive of the values.
    void ShowSource();
    int RowOf(int tableRow, int *group = nullptr, int *index = nullptr) const;
    bool LinkServesParameters(bool write);
    // The groups of the tree, in its order.
    QVector<int> TreeGroups() const;
    // Marks the tree's groups that hold unwritten rows.
    void MarkPendingGroups();
    // Completed runs show the values read; a lost link leaves the table.
    // The user is told what went wrong in a box.
    void TransferEnded(const ParaTransfer::Outcome &outcome);
    void ShowProgress(int maximum, int value);
    void ShowStatus(const QString &text);
    bool ReportsAllowed();
    // Shows values just taken as loaded; answers how many rows wait.
    int ShowTaken();
    bool SaveReportAs(ParaFile::Layout layout, const QString &proposed);
    // Refuses an edit while a transfer runs (the row may be read or written
    // meanwhile); the user is told.
    bool EditAllowed();
    QString GroupName(int group) const;
    const Catalogue &cat() const;

    ComDis &m_dis;
    SeriesCatalogue &m_series;
    ParaDocument m_document;
    ParaTransfer *m_transfer = nullptr;

    QTreeWidget *GroupTreeDis = nullptr;
    QTableWidget *MdiPara = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_pending = nullptr;
    QLabel *m_source = nullptr;
    InputPara *m_input = nullptr;
    ParaCompare *m_compare = nullptr;
    QTimer *RefreshTimer = nullptr;
    QIcon m_unwrittenMark;

    int m_shownGroup = -1;
    FileNameAsker m_askFileName;

    // Watched rows by catalogue row, with their group and index.
    struct Watched {
        int group;
        int index;
    };
    QMap<int, Watched> m_watched;
    // The rows this pass has still to read, in catalogue order.
    QVector<int> m_watchQueue;
    // The read in flight: its reply, its first row (-1 when its answer no
    // longer belongs to these rows) and its count.
    struct WatchRead {
        ParamReply *reply = nullptr;
        int row = -1;
        int count = 0;
    };
    WatchRead m_watchRead;
    QTimer *m_watchTimer = nullptr;
    QAction *m_watchOn = nullptr;
    QAction *m_watchOff = nullptr;
    QIcon m_watchMark;
};
