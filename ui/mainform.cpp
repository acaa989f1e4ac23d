#include "ui/mainform.h"
#include "ui_mainform.h"

#include "engine/tableconverter.h"
#include "services/clipboard.h"
#include "services/clipboardtext.h"
#include "services/helpviewer.h"
#include "services/messageboxes.h"
#include "services/opendialog.h"
#include "services/pagefile.h"
#include "services/pagetransfer.h"
#include "services/savedialog.h"
#include "services/shellopener.h"
#include "services/tablefile.h"
#include "settings/settings.h"
#include "ui/aboutform.h"
#include "ui/busycursor.h"
#include "ui/memo.h"
#include "ui/productinfo.h"
#include "ui/settingsform.h"
#include "ui/textfit.h"

#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QStringDecoder>
#include <string>
#include <string_view>

namespace cellwright::ui {

namespace {

// Collects the converted lines and hands them to the output area in large
// batches: one insertion per row would make a page of many megabytes crawl.
// Every line is followed by a line break, as an appended line is.
class OutputAppender final
{
public:
    explicit OutputAppender(Memo &area) : m_area(area) {}

    void append(std::string_view line)
    {
        if (line.size() >= kBatchBytes) {
            // A line of megabytes (a wide span) goes in as it is, without
            // another copy on the way.
            flush();
            // UTF-16 never needs more units than UTF-8 has bytes.
            QString text(qsizetype(line.size()) + 1, Qt::Uninitialized);
            QStringDecoder decoder(QStringDecoder::Utf8);
            QChar *end = decoder.appendToBuffer(
                text.data(), QByteArrayView(line.data(), qsizetype(line.size())));
            *end++ = u'\n';
            text.truncate(end - text.constData());
            m_area.appendText(std::move(text));
            return;
        }
        m_pending.append(line);
        m_pending += '\n';
        if (m_pending.size() >= kBatchBytes)
            flush();
    }

    // Puts the pending lines into the output area.
    void flush()
    {
        if (m_pending.empty())
            return;
        m_area.appendText(QString::fromUtf8(m_pending.data(), qsizetype(m_pending.size())));
        m_pending.clear();
    }

private:
    static constexpr std::size_t kBatchBytes = std::size_t{4} << 20;

    Memo &m_area;
    std::string m_pending; // whole lines of UTF-8, so no character is split
};

void setWidth(QWidget *control, int width)
{
    // A width below zero (a very narrow window) shows the control with none.
    control->resize(qMax(width, 0), control->height());
}

void setHeight(QWidget *control, int height)
{
    control->resize(control->width(), qMax(height, 0));
}

void setLeft(QWidget *control, int left)
{
    control->move(left, control->y());
}

void setTop(QWidget *control, int top)
{
    control->move(control->x(), top);
}

} // namespace

TmainForm::TmainForm(settings::RegistryStore &store, services::Services services, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TmainForm>()), m_store(store),
      m_services(services), m_boundary(services.boxes)
{
    m_ui->setupUi(this);
    fitTexts(*this);
    resize(kDesignClientSize.width(),
           kDesignClientSize.height() + menuBar()->heightForWidth(kDesignClientSize.width()));
    // The first control in the tab order that can take the focus: Convert
    // is disabled at start.
    m_ui->inputMemo->setFocus();
    m_ui->inputMemo->setErrorBoundary(m_boundary);
    setAcceptDrops(true);
    centralWidget()->installEventFilter(this);
    connectHandlers();
    m_boundary.run([this] { FormCreate(); });
}

TmainForm::~TmainForm()
{
    centralWidget()->removeEventFilter(this);
    hide();
    m_boundary.run([this] { FormDestroy(); });
}

bool TmainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The client area's size is what the layout follows; its resize event
    // also arrives once before the window is first seen.
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        m_boundary.run([this] { FormResize(); });
    return QMainWindow::eventFilter(watched, event);
}

bool TmainForm::takesDrop(const QDropEvent &event) const
{
    // Text dragged out of the window's own areas is no new page: let go over
    // the output area, it would replace the very text it came from.
    const auto *source = qobject_cast<const QWidget *>(event.source());
    if (source && isAncestorOf(source))
        return false;
    // Only ever copied: a move would have the source delete what it gave.
    if (!(event.possibleActions() & Qt::CopyAction))
        return false;
    const QMimeData &contents = *event.mimeData();
    return !services::firstLocalFile(contents).isEmpty() || services::holdsText(contents);
}

void TmainForm::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void TmainForm::dragMoveEvent(QDragMoveEvent *event)
{
    if (!takesDrop(*event))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TmainForm::dropEvent(QDropEvent *event)
{
    if (!takesDrop(*event))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_boundary.run([this, event] {
        const QMimeData &contents = *event->mimeData();
        const QString fileName = services::firstLocalFile(contents);
        const QString text = fileName.isEmpty() ? services::insertedText(contents) : QString();
        // Done once the drop has ended, so that the program the drag came
        // from is not kept waiting while the page is read or a box is shown.
        QMetaObject::invokeMethod(
            this, m_boundary.guard([this, fileName, text] { FormDragDrop(fileName, text); }),
            Qt::QueuedConnection);
    });
}

void TmainForm::connectHandlers()
{
    const auto onClick = [this](QAbstractButton *button, void (TmainForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                m_boundary.guard([this, handler] { (this->*handler)(); }));
    };
    const auto onChoose = [this](QAction *item, void (TmainForm::*handler)()) {
        connect(item, &QAction::triggered, this,
                m_boundary.guard([this, handler] { (this->*handler)(); }));
    };
    const auto onChooseWebsite = [this](QAction *item) {
        connect(item, &QAction::triggered, this,
                m_boundary.guard([this, item] { websiteItemClick(item); }));
    };

    onClick(m_ui->goButton, &TmainForm::goButtonClick);
    onClick(m_ui->clearButton, &TmainForm::clearButtonClick);
    onClick(m_ui->copyButton, &TmainForm::copyButtonClick);
    connect(m_ui->inputMemo, &Memo::textChanged, this,
            m_boundary.guard([this] { inputMemoChange(); }));
    onChoose(m_ui->OpenPageItem, &TmainForm::OpenPageItemClick);
    onChoose(m_ui->SaveOutputItem, &TmainForm::SaveOutputItemClick);
    onChoose(m_ui->Exit1, &TmainForm::Exit1Click);
    onChoose(m_ui->Settings1, &TmainForm::Settings1Click);
    onChoose(m_ui->Help1, &TmainForm::Help1Click);
    onChooseWebsite(m_ui->websiteItem);
    onChooseWebsite(m_ui->websiteRegItem);
    onChoose(m_ui->AboutItem, &TmainForm::AboutItemClick);
}

void TmainForm::goButtonClick()
{
    const QString &input = m_ui->inputMemo->text();
    BusyCursor busy(input.size() >= BusyCursor::kLongWork);
    m_ui->outputMemo->clear();
    // The engine rearranges the bytes of its input where they stand: this
    // copy is the run's own.
    QByteArray bytes = input.toUtf8();

    OutputAppender output(*m_ui->outputMemo);
    // "Skip the Rest" in a span's message silences the others of this run
    // only; their padding is written all the same.
    bool announceSpans = m_settings.announceSpans;
    engine::TableConverter converter(
        m_settings.delimiter, [&output](std::string_view line) { output.append(line); },
        [this, &output, &announceSpans](std::string_view cellText) {
            if (!announceSpans)
                return;
            // The rows converted so far are in the output area while the
            // message is read.
            output.flush();
            if (m_services.boxes.showSpanMessage(
                    QString::fromUtf8(cellText.data(), qsizetype(cellText.size()))) ==
                services::MessageBoxes::SpanAnswer::SkipTheRest)
                announceSpans = false;
        },
        engine::ConvertOptions{.cleanCells = m_settings.cleanCells,
                               .quoteCells = m_settings.quoteCells});
    try {
        converter.convertInPlace(bytes.data(), std::size_t(bytes.size()));
    } catch (...) {
        // The lines converted before the error stay in the output area.
        output.flush();
        throw;
    }
    output.flush();

    m_ui->copyButton->setEnabled(true);
    m_ui->SaveOutputItem->setEnabled(true);
    busy.finish();
}

void TmainForm::FormResize()
{
    // Each step reads what the steps before it set.
    const int clientWidth = centralWidget()->width();
    const int clientHeight = centralWidget()->height();
    Ui::TmainForm &ui = *m_ui;

    setWidth(ui.topBevel, clientWidth);
    setWidth(ui.inputBox, clientWidth - 2 * ui.inputBox->x());
    setWidth(ui.inputMemo, ui.inputBox->width() - 2 * ui.inputMemo->x());
    setWidth(ui.outputBox, clientWidth - 2 * ui.outputBox->x());
    setWidth(ui.outputMemo, ui.outputBox->width() - 2 * ui.outputMemo->x());
    setHeight(ui.outputBox, clientHeight - ui.outputBox->y() - ui.goButton->height() - 10);
    setHeight(ui.outputMemo, ui.outputBox->height() - 16 - 24);
    setLeft(ui.goButton, ui.outputBox->x() + ui.outputBox->width() - ui.goButton->width());
    setTop(ui.goButton, ui.outputBox->y() + ui.outputBox->height() + 6);
    setTop(ui.clearButton, ui.goButton->y());
    setTop(ui.copyButton, ui.goButton->y());
}

void TmainForm::clearButtonClick()
{
    // Nothing is asked first: Clear is the user's own choice.
    m_ui->outputMemo->clear();
    m_ui->inputMemo->clear();
    m_ui->goButton->setEnabled(false);
    m_ui->copyButton->setEnabled(false);
    m_ui->clearButton->setEnabled(false);
    m_ui->SaveOutputItem->setEnabled(false);
}

void TmainForm::websiteItemClick(QObject *sender)
{
    if (sender == m_ui->websiteRegItem)
        m_services.shell.open(product::orderPageURL.toString());
    else
        m_services.shell.open(product::homePageAddress());
}

void TmainForm::Exit1Click()
{
    close();
}

void TmainForm::copyButtonClick()
{
    // The whole text is built before the clipboard is touched: running out
    // of memory on the way leaves the clipboard as it was.
    const QString &output = m_ui->outputMemo->text();
    BusyCursor busy(output.size() >= BusyCursor::kLongWork);
    m_services.clipboard.setText(services::clipboardText(output));
    busy.finish();
    if (!m_settings.disCopyConf)
        m_services.boxes.showMessage(QStringLiteral("Table copied to clipboard."));
}

void TmainForm::AboutItemClick()
{
    // Owned by the window while it is shown; gone when the scope ends, also
    // when an error passes.
    TaboutForm aboutForm(m_services.shell, m_boundary, this);
    aboutForm.exec();
}

void TmainForm::SaveOutputItemClick()
{
    const std::optional<QString> fileName = m_services.saveDialog.askFileName();
    if (!fileName)
        return;
    const QString &output = m_ui->outputMemo->text();
    BusyCursor busy(output.size() >= BusyCursor::kLongWork);
    services::writeTableFile(*fileName, output);
    busy.finish();
}

void TmainForm::inputMemoChange()
{
    // Runs on every keystroke: isEmpty() costs the same on any text.
    const bool hasText = !m_ui->inputMemo->isEmpty();
    m_ui->goButton->setEnabled(hasText);
    m_ui->clearButton->setEnabled(hasText);
}

void TmainForm::Settings1Click()
{
    // Owned by the window while it is shown; gone when the scope ends, also
    // when an error passes.
    TsettingsForm settingsForm(m_settings, m_boundary, this);
    if (settingsForm.exec() != TsettingsForm::mrOk)
        return;
    m_settings.disCopyConf = settingsForm.isCopyConfirmationDisabled();
    m_settings.announceSpans = settingsForm.isAnnounceSpansChecked();
    m_settings.cleanCells = settingsForm.isCleanCellsChecked();
    m_settings.quoteCells = settingsForm.isQuoteCellsChecked();
    // The first checked button decides.
    if (settingsForm.isSemicolonChecked())
        m_settings.delimiter = ";";
    else if (settingsForm.isTabChecked())
        m_settings.delimiter = "\t";
    else if (settingsForm.isPipeChecked())
        m_settings.delimiter = "|";
    else if (settingsForm.isCustomChecked())
        m_settings.delimiter = settingsForm.customDelimiter();
}

void TmainForm::FormCreate()
{
    settings::loadSettings(m_store, m_settings);
}

void TmainForm::FormDestroy()
{
    settings::saveSettings(m_store, m_settings);
}

void TmainForm::Help1Click()
{
    // The help file's name is the application's, set at start-up. Whatever
    // becomes of it (a missing file included) is the help viewer's to say.
    m_services.help.showContents(qApp->property("helpFile").toString());
}

void TmainForm::OpenPageItemClick()
{
    const std::optional<QString> fileName = m_services.openDialog.askFileName();
    if (!fileName)
        return;
    openPage(*fileName);
}

void TmainForm::FormDragDrop(const QString &fileName, const QString &text)
{
    if (!fileName.isEmpty())
        openPage(fileName);
    else if (!text.isEmpty()) // a drop of nothing changes nothing, as a paste of nothing
        m_ui->inputMemo->replaceText(text);
}

void TmainForm::openPage(const QString &fileName)
{
    // Its size is known once it is read: the busy cursor from the start.
    BusyCursor busy(true);
    // The page is read whole before the area is touched: an error leaves
    // the area as it was.
    QString text = services::readPageFile(fileName);
    const qsizetype size = text.size();
    m_ui->inputMemo->replaceText(std::move(text));
    if (size >= BusyCursor::kLongWork)
        busy.finish();
}

} // namespace cellwright::ui
