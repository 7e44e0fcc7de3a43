/*
 * Builds the table download window: a 12-row grid of X/Y cells, filled from TableData.txt and sent
 * to the drive as one block of 24 values in units of 0.1. A file reaches the grid through
 * ReadTableText, then a TableParse that runs ParseTableText (at once in the constructor, or on
 * m_loadJob for "Load Data Cfg"), then TakeTable, which takes both columns or neither. A download
 * runs ConvertTable into XValues/YValues, hands them to the dispatcher and keeps the ParamReply in
 * m_reply until DownloadEnded reports it. m_reply, m_parse and m_editor are each set while their
 * job is out, and a second press of the same button starts nothing.
 */
#include "cdowntable.h"
#include "toolbox.h"
#include "background.h"
#include "comdis.h"
#include "notice.h"
#include "texteditor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <limits>

// A relative name, so the success log resolves it against the current directory through QFileInfo.
const char *const CDownTable::TableFileName = "TableData.txt";

namespace {

const Qt::Alignment NumberAlignment = Qt::AlignRight | Qt::AlignVCenter;

QString gText(double value)
{
    // Six significant digits hide binary noise: row 3's X, 3 * 0.2 = 0.6000000000000001, shows as
    // "0.6".
    return QString::number(value, 'g', 6);
}

// The box keeps its own text; the link's cause goes beneath it.
QString withCause(const QString &cause, const QString &text)
{
    // With no cause the box shows only its own text, such as "Connect fail"; otherwise the cause
    // follows on a second line.
    return cause.isEmpty() ? text : text + QLatin1Char('\n') + cause;
}

} // namespace

CDownTable::CDownTable(ComDis &dispatcher, QWidget *parent)
    : QMainWindow(parent)
    , m_dis(dispatcher)
    , m_loadJob(new BackgroundJob(this))
{
    setObjectName(QStringLiteral("CDownTable"));
    setWindowTitle(tr("Table Download"));
    resize(553, 480);
    setBaseSize(800, 600);

    InitToolBox();
    InitTable();
    // Needs the cells that InitTable made, because TakeTable sets the text of items it expects to
    // exist.
    LoadTableFile();
    // Connected after the first load: only what the user types is an edit.
    connect(TableData, &QTableWidget::itemChanged, this, &CDownTable::CellEdited);

    connect(m_loadJob, &BackgroundJob::finished, this, &CDownTable::TableParsed);

    WriteSysRecord(QStringLiteral("Init Down Table "));
}

void CDownTable::InitToolBox()
{
    QToolBar *box = CreateToolBox(this);

    struct ButtonDef {
        const char *name;
        const char *text;
        const char *icon;
        void (CDownTable::*slot)();
    };
    // The object names are how toolButton() finds a button again later to disable it and enable
    // it.
    static const ButtonDef defs[] = {
        {"PbDownLoad", QT_TR_NOOP("Download Data"), "qrc/paradownload.ico", &CDownTable::on_PbDownLoad_clicked},
        {"PbDataCfg", QT_TR_NOOP("Data Cfg"), "qrc/control_panel_1.ico", &CDownTable::on_PbDataCfg_clicked},
        {"PbLoadDataCfg", QT_TR_NOOP("Load Data Cfg"), "qrc/ipmdebugddd.ico", &CDownTable::on_PbLoadDataCfg_clicked},
    };
    for (const ButtonDef &def : defs) {
        QToolButton *button = AddToolBoxButton(box, QLatin1String(def.name), tr(def.text),
                                               QLatin1String(def.icon));
        connect(button, &QToolButton::clicked, this, def.slot);
    }
}

void CDownTable::InitTable()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    TableData = new QTableWidget(central);
    TableData->setObjectName(QStringLiteral("TableData"));
    layout->addWidget(TableData);
    setCentralWidget(central);

    TableData->setColumnCount(ColumnCount);
    TableData->setHorizontalHeaderLabels({QStringLiteral("ID"), QCoreApplication::translate("MDIPara", "X_Data(A)"),
                                          QCoreApplication::translate("MDIPara", "Y_Data(A)")});
    TableData->setColumnWidth(ColId, 50);
    TableData->setColumnWidth(ColX, 100);
    TableData->setColumnWidth(ColY, 100);
    TableData->verticalHeader()->hide();
    // The style's minimum would otherwise make every row taller than 20 px.
    TableData->verticalHeader()->setMinimumSectionSize(1);
    TableData->verticalHeader()->setDefaultSectionSize(RowHeight);
    TableData->setAutoScroll(true);
    TableData->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    TableData->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    TableData->setRowCount(Rows);
    for (int row = 0; row < Rows; ++row) {
        TableData->setItem(row, ColId, new QTableWidgetItem(QString::number(row)));
        // Placeholder contents, kept when the file is missing or refused: row r gets X = r * 0.2
        // and Y = r * 0.4, so row 5 shows 1 and 2.
        auto *x = new QTableWidgetItem(gText(row * 0.2));
        x->setTextAlignment(NumberAlignment);
        TableData->setItem(row, ColX, x);
        auto *y = new QTableWidgetItem(gText(row * 0.4));
        y->setTextAlignment(NumberAlignment);
        TableData->setItem(row, ColY, y);
    }
}

QToolButton *CDownTable::toolButton(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

bool CDownTable::ParseTableText(const QString &text, QStringList &x, QStringList &y, QStringList *problems)
{
    struct Section {
        const char *header;
        QStringList *list;
        const char *sizeError;
    };
    const Section sections[] = {
        {"[XData]", &x, "Can not find XData Or XData size error!"},
        {"[YData]", &y, "Can not find YData Or YData size error!"},
    };
    // QTextStream reads through a pointer to a modifiable string, so the const text is copied
    // first.
    QString content = text;
    QTextStream in(&content, QIODevice::ReadOnly);
    bool whole = true;
    for (const Section &s : sections) {
        QString problem;
        ReadStringList(in, QLatin1String(s.header), *s.list, &problem);
        // Anything but exactly Rows items spoils the table; the reader's own problem is reported
        // if it gave one, otherwise a count such as "[XData] has 11 items, not 12.", then the
        // section's fixed error line.
        if (s.list->size() == Rows)
            continue;
        whole = false;
        // With no list to fill the check still runs and only the result counts.
        if (!problems)
            continue;
        if (!problem.isEmpty())
            *problems << problem;
        else
            *problems << QStringLiteral("%1 has %2 items, not %3.").arg(QLatin1String(s.header)).arg(s.list->size()).arg(Rows);
        *problems << QLatin1String(s.sizeError);
    }
    // A table with an item the drive cannot take is not taken at all.
    for (const Section &s : sections) {
        // Runs over whatever each section held, even a short one, so that every unusable item is
        // reported together.
        for (int k = 0; k < s.list->size(); ++k) {
            qint32 value = 0;
            QString why;
            if (ToDriveValue(s.list->at(k), &value, &why))
                continue;
            whole = false;
            if (problems)
                *problems << tr("%1 item %2 \"%3\" %4.").arg(QLatin1String(s.header)).arg(k + 1).arg(s.list->at(k), why);
        }
    }
    return whole;
}

bool CDownTable::ReadTableText(QString *text)
{
    const QString fileName = QString::fromLatin1(TableFileName);
    QString problem;
    // Missing and unreadable files are told apart only in the box's wording; both leave *text
    // unused and return false.
    const ConfigRead read = ReadConfigText(fileName, *text, &problem);
    if (read == ConfigRead::Ok)
        return true;
    WriteSysRecord(QStringLiteral("Table file not loaded, the table stays as it was: ") + problem);
    Notice::information(this, tr("NO"),
                        (read == ConfigRead::Missing ? tr("Can not find TableData.txt!\n")
                                                     : tr("Can not read TableData.txt!\n"))
                            + problem);
    return false;
}

bool CDownTable::LoadTableFile()
{
    // The same steps as "Load Data Cfg", done on the calling thread, which the constructor relies
    // on.
    TableParse parse;
    if (!ReadTableText(&parse.text))
        return false;
    parse.run();
    return TakeTable(parse);
}

void CDownTable::TableParse::run()
{
    // Touches only this parse's members and a static function, so it can run on the background
    // thread.
    whole = ParseTableText(text, x, y, &problems);
}

bool CDownTable::TakeTable(const TableParse &parse)
{
    // Both columns or neither: a table with the new X beside the old Y could
    // be downloaded as if it were one.
    if (!parse.whole) {
        WriteSysRecord(QStringLiteral("Table file refused, the table stays as it was: ")
                       + parse.problems.join(QLatin1Char(' ')));
        Notice::information(this, tr("NO"),
                            parse.problems.join(QLatin1Char('\n'))
                                + tr("\nTableData.txt is not taken; the table stays as it was."));
        return false;
    }
    // Reached only with a whole parse, so both lists hold exactly Rows items and at(row) stays in
    // range.
    XList = parse.x;
    YList = parse.y;
    {
        // Keeps CellEdited from logging the file's values as if the user had typed them.
        const QSignalBlocker block(TableData);
        for (int row = 0; row < Rows; ++row) {
            TableData->item(row, ColX)->setText(XList.at(row));
            TableData->item(row, ColY)->setText(YList.at(row));
        }
    }
    WriteSysRecord(QStringLiteral("Loaded %1: %2 X/Y pairs")
                       .arg(QDir::toNativeSeparators(QFileInfo(QString::fromLatin1(TableFileName)).absoluteFilePath()))
                       .arg(Rows));
    return true;
}

bool CDownTable::ToDriveValue(const QString &text, qint32 *out, QString *why)
{
    // Read as a decimal text, not as a binary fraction: -0.5 A is exactly
    // -5, and a step finer than 0.1 A is refused rather than cut.
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    // Needs at least one digit before or after the point: "", "." and "e5" are refused, while "5."
    // and ".5" are taken.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        if (why)
            *why = tr("is not a number");
        return false;
    }
    // All digits, and where the unit (0.1) falls among them.
    QString digits = m.captured(2) + m.captured(3);
    // point is the count of leading digits that make whole units of 0.1: for "-0.5", digits "05"
    // and point 2 give 5, negated to -5; for "1.25", the digits "125" leave "5" below and are
    // refused.
    int point = m.captured(2).size() + 1 + m.captured(4).toInt();
    // A large negative exponent moves the unit before the first digit: "1e-3" gives point -1, so
    // digits become "01" with point 0, and the nonzero remainder refuses it.
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    // A positive exponent can move the unit beyond the digits: "1.5e2" has digits "15" and point
    // 4, which become "1500", that is 150 A.
    if (point > digits.size())
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    const QString whole = digits.left(point);
    const QString below = digits.mid(point);
    // Trailing zeros below the unit are harmless: "1.50" leaves "0" below and gives 15.
    if (below.count(QLatin1Char('0')) != below.size()) {
        if (why)
            *why = tr("has a step finer than 0.1");
        return false;
    }
    qint64 value = 0;
    for (const QChar c : whole) {
        value = value * 10 + (c.unicode() - '0');
        // Stops just past the magnitude of qint32's minimum, so that many digits cannot overflow
        // qint64 and -2147483648 still fits after negation.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            break;
    }
    if (m.captured(1) == QLatin1String("-"))
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        if (why)
            *why = tr("is beyond the drive's 32-bit range");
        return false;
    }
    *out = qint32(value);
    return true;
}

bool CDownTable::ConvertTable(QString *badCell)
{
    QStringList bad;
    for (int row = 0; row < Rows; ++row) {
        for (const int column : {int(ColX), int(ColY)}) {
            // A cell without an item reads as empty text and is reported as not a number.
            const QString text = TableData->item(row, column) ? TableData->item(row, column)->text() : QString();
            // A cell that fails leaves its slot as it was; a refusal then sends nothing at all.
            qint32 *slot = column == ColX ? &XValues[row] : &YValues[row];
            QString why;
            if (!ToDriveValue(text, slot, &why))
                bad << tr("Row %1: %2 value \"%3\" %4.")
                           .arg(row)
                           .arg(column == ColX ? QStringLiteral("X") : QStringLiteral("Y"), text, why);
        }
    }
    *badCell = bad.join(QLatin1Char('\n'));
    return bad.isEmpty();
}

QString CDownTable::ValuesText() const
{
    QStringList x, y;
    for (int row = 0; row < Rows; ++row) {
        x << QString::number(XValues[row]);
        y << QString::number(YValues[row]);
    }
    return QStringLiteral("X: %1 Y: %2").arg(x.join(QLatin1Char(' ')), y.join(QLatin1Char(' ')));
}

void CDownTable::on_PbDownLoad_clicked()
{
    // One download at a time: a press while one is out starts nothing.
    if (m_reply)
        return;
    QString badCell;
    if (!ConvertTable(&badCell)) {
        WriteSysRecord(QStringLiteral("Table download refused, nothing sent: ") +
                       QString(badCell).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        Notice::critical(this, tr("Error"), badCell + tr(" Nothing was sent."));
        return;
    }
    // YValues starts right after the twelve X values, so the 24 values go out X first.
    ParamReply *reply = m_dis.writeTable(QVector<qint32>(XValues, XValues + 2 * Rows));
    // Ours until it has been answered; gone with the window.
    reply->setParent(this);
    m_reply = reply;
    connect(reply, &ParamReply::finished, this, &CDownTable::DownloadEnded);
}

void CDownTable::on_PbLoadDataCfg_clicked()
{
    // The button is disabled while a parse runs; a press that gets through
    // anyway starts nothing.
    if (m_loadJob->isRunning())
        return;
    auto parse = std::make_unique<TableParse>();
    if (!ReadTableText(&parse->text)) {
        // An unreadable file ends the load at once, before any thread starts.
        emit tableLoaded(false);
        return;
    }
    // The raw pointer lives on in m_parse until TableParsed takes it, so the background work never
    // outlives its data.
    TableParse *work = parse.get();
    m_parse = std::move(parse);
    if (QToolButton *button = toolButton(QStringLiteral("PbLoadDataCfg")))
        button->setEnabled(false);
    m_loadJob->start([work] { work->run(); });
}

void CDownTable::TableParsed()
{
    // Moving the parse out frees it when this slot returns and leaves m_parse empty for the next
    // load.
    const std::unique_ptr<TableParse> parse = std::move(m_parse);
    if (QToolButton *button = toolButton(QStringLiteral("PbLoadDataCfg")))
        button->setEnabled(true);
    // Without a parse nothing is emitted.
    if (parse)
        emit tableLoaded(TakeTable(*parse));
}

void CDownTable::CellEdited(QTableWidgetItem *item)
{
    // Edits of the ID column are not logged.
    if (!item || (item->column() != ColX && item->column() != ColY))
        return;
    WriteSysRecord(QStringLiteral("Table row %1 %2 edited: %3")
                       .arg(item->row())
                       .arg(item->column() == ColX ? QStringLiteral("X") : QStringLiteral("Y"))
                       .arg(item->text()));
}

void CDownTable::on_PbDataCfg_clicked()
{
    // One editor at a time on the file.
    if (m_editor)
        return;
    if (QToolButton *button = toolButton(QStringLiteral("PbDataCfg")))
        button->setEnabled(false);
    m_editor = new EditorRun(this);
    // Connected before start(), which may emit finished() (no editor, or one that could not start)
    // before it returns; EditorEnded then runs inside start().
    connect(m_editor, &EditorRun::finished, this, &CDownTable::EditorEnded);
    m_editor->start(QLatin1String(TableFileName));
}

void CDownTable::EditorEnded(const TextEditor::Result &result)
{
    // deleteLater, not delete: finished() may still be running inside the run's own start().
    m_editor->deleteLater();
    m_editor = nullptr;
    if (QToolButton *button = toolButton(QStringLiteral("PbDataCfg")))
        button->setEnabled(true);
    if (result.outcome == TextEditor::Outcome::Finished)
        return;
    const QString text = TextEditor::Describe(result);
    WriteSysRecord(QStringLiteral("Data Cfg: ") + text);
    // A failed editor gets a warning; no editor, a failure to start, or an abandoned run gets a
    // critical box.
    if (result.outcome == TextEditor::Outcome::Failed)
        Notice::warning(this, tr("Error"), text);
    else
        Notice::critical(this, tr("Error"), text);
}

CDownTable::~CDownTable()
{
    // Nobody is left to read a box while the program ends.
    if (m_editor && m_editor->running()) {
        // The run, a child of the window, is deleted with it and ends the editor, so the log
        // records it as abandoned.
        TextEditor::Result result;
        result.outcome = TextEditor::Outcome::Abandoned;
        result.command = m_editor->command();
        WriteSysRecord(QStringLiteral("Data Cfg: ") + TextEditor::Describe(result));
    }
}

void CDownTable::DownloadEnded()
{
    auto *reply = qobject_cast<ParamReply *>(sender());
    // A reply that is no longer the current one is ignored.
    if (!reply || reply != m_reply)
        return;
    // Over before its box is shown: the box's own event loop may deliver
    // another press, which then starts a download of its own.
    m_reply = nullptr;
    reply->deleteLater();
    // The reply is only scheduled for deletion, so it can still be read for the rest of this slot.
    const QString cause = reply->errorText();
    switch (reply->error()) {
    case ParamReply::NotSent:
        WriteSysRecord(QStringLiteral("Table download failed: ") + cause);
        Notice::critical(this, tr("Error"), withCause(cause, tr("通讯协议错误")));
        return;
    case ParamReply::NoAnswer:
        WriteSysRecord(QStringLiteral("Table download failed: the drive did not answer") +
                       (cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QLatin1Char(')')));
        Notice::critical(this, tr("ERROR"), withCause(cause, tr("Connect fail")));
        return;
    case ParamReply::Refused:
        // The drive's exception code is added to the log only when it is nonzero; the box stays
        // generic.
        WriteSysRecord(QStringLiteral("Table download failed: the drive refused it")
                       + (reply->exception() ? QStringLiteral(", ") + ComDis::ExceptionText(reply->exception())
                                             : QString()));
        Notice::critical(this, tr("ERROR"), tr("Response Error"));
        return;
    case ParamReply::NoError:
        // Logged before the box, which waits for the user.
        WriteSysRecord(QStringLiteral("Table download OK, the drive took ") + ValuesText());
        Notice::information(this, tr("OK"), tr("Download OK"));
        return;
    }
}
