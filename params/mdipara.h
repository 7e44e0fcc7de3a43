#pragma once
// The parameter window: the group tree, the table of one group, the tool box
// and a status bar with a progress bar.  It holds the working copy of the
// drive's parameters (ParaValues), moves it to and from the drive through the
// dispatcher, and opens the edit dialog on a double-click.

#include "basefun.h"

#include <QMainWindow>
#include <functional>

class InputPara;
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
    // The worker stores read values through pointers into ParaValues, so the
    // store never moves or grows; catalogue rows from here on have no slot.
    static constexpr int ValueSlots = 1000;
    static constexpr int ChunkSize = 5;
    static constexpr int TickMs = 20;
    static constexpr int RefreshMs = 100;
    // ShowGroupPara refuses groups this large: codes have two-digit indices.
    static constexpr int MaxGroupSize = 99;

    enum Column { ColCode = 0, ColName = 1, ColDefault = 2, ColMemory = 3, ColUnit = 4, ColumnCount = 5 };
    enum CommStateValue { CommIdle = 0, CommUpload = 1, CommDownload = 2 };
    enum ReadResult { ChunkStarted = 0, GroupDone = 1, GroupMissing = 2, LinkLost = 3 };

    // The two reports the tool box saves.
    enum Report { ParaReport, DataReport };

    // Asks the user for a file name: for saving (save true) with `proposed`
    // offered, or for opening.  An empty answer means cancelled.  Tests
    // install their own so that no dialog blocks.
    using FileNameAsker = std::function<QString(bool save, const QString &proposed)>;

    explicit MDIPara(QWidget *parent = nullptr);
    ~MDIPara() override;

    void InitUI();
    void InitGroupParaUI(const QStringList &names);
    bool ShowGroupPara(int group);
    void SetTableItem(int row, int column, const QString &text, Qt::Alignment alignment);
    int ReadGroupPara(int group);

    // Group and index from a "gg:ii" code; false when it is not one.
    static bool ParseParaCode(const QString &code, int *group, int *index);
    // The group number in a tree text's second and third characters; 0 when
    // they are not digits.
    static int GroupOfName(const QString &name);
    static QString ParaCode(int group, int index);

    qint32 *paraValues() { return ParaValues; }
    int commState() const { return CommState; }
    QTableWidget *table() const { return MdiPara; }
    QTreeWidget *groupTree() const { return GroupTreeDis; }
    QProgressBar *progressBar() const { return m_progress; }
    QTimer *commTimer() const { return CommTimer; }
    InputPara *inputDialog() const { return m_input; }
    QToolButton *toolButton(const QString &objectName) const;
    void setFileNameAsker(FileNameAsker asker) { m_askFileName = std::move(asker); }

    // Writes a report of every group ShowGroupPara accepts to `fileName`;
    // false when the file could not be written.  Leaves the table on the last
    // group written.
    bool SaveReport(Report report, const QString &fileName);
    // Reads the values of a data report back into ParaValues.  Answers the
    // number of values taken, or -1 when the file is not a readable data report.
    int LoadDataReport(const QString &fileName);

public slots:
    void updateUI(bool updateData);
    void RefUI();
    void getInputData(uint group, uint index, uint data);
    void DealComm();

private slots:
    void on_GroupTreeDis_itemClicked(QTreeWidgetItem *item, int column);
    void on_MdiPara_cellClicked(int row, int column);
    void on_pbReadAll_clicked();
    void on_PbDownLoad_clicked();
    void on_PbSavetoFile_clicked();
    void on_PbSavetoData_clicked();
    void on_PbOpenFile_clicked();

private:
    void InitToolBox();
    // The slot of a catalogue row, or -1 when the row has none.
    static int Slot(int row) { return row >= 0 && row < ValueSlots ? row : -1; }
    QString MemoryText(int row) const;
    bool StartSequence(int state, const QString &logLine);
    void UploadStep();
    void DownloadStep();
    // Completed sequences show the values read; a lost link leaves the table.
    void EndSequence(const QString &status, bool completed);
    void ShowProgress(int maximum, int value);
    void ShowStatus(const QString &text);
    bool ReportsAllowed();
    void SaveReportAs(Report report, const QString &proposed);
    QString ReportLine(Report report, int tableRow) const;

    qint32 ParaValues[ValueSlots] = {};

    QTreeWidget *GroupTreeDis = nullptr;
    QTableWidget *MdiPara = nullptr;
    QProgressBar *m_progress = nullptr;
    InputPara *m_input = nullptr;
    QTimer *RefreshTimer = nullptr;
    QTimer *CommTimer = nullptr;

    int CommState = CommIdle;
    int UploadGroupRow = 0;
    int DownloadRow = 0;
    int DownloadGroup = 0;
    int ChunkStart = 0;
    // A request of the running sequence whose outcome has not been looked at.
    bool m_requestInFlight = false;
    // Requests of the running sequence that the drive answered with an error.
    int m_refusedByDrive = 0;
    int m_shownGroup = -1;
    FileNameAsker m_askFileName;
};
