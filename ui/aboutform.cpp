#include "ui/aboutform.h"

#include "services/errorboundary.h"
#include "services/screenplacement.h"
#include "services/shellopener.h"
#include "ui/productinfo.h"
#include "ui/textfit.h"
#include "ui_aboutform.h"

#include <QKeyEvent>

#include <algorithm>

// The icons are compiled into the static ui library: referring to them keeps
// the linker from dropping them. (Q_INIT_RESOURCE must be used outside any
// namespace, the anonymous one included.)
static void keepIconResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace cellwright::ui {

TaboutForm::TaboutForm(services::ShellOpener &shell, services::ErrorBoundary &boundary,
                       QWidget *owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::aboutForm>()), m_shell(shell), m_boundary(boundary)
{
    keepIconResources();
    m_ui->setupUi(this);
    m_designTitle = m_ui->TitelLabel->text();

    // A fixed single border with the system menu and the close box only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    m_ui->URLLabel->setText(product::homePageURL.toString());
    m_ui->EmailLabel->setText(product::contactEmail.toString());

    // The e-mail label and the note sit on the button-face colour of the
    // current palette, which a design file cannot name. The label's text stays
    // in its own (blue) window-text colour, not the button text's.
    m_ui->EmailLabel->setBackgroundRole(QPalette::Button);
    m_ui->EmailLabel->setForegroundRole(QPalette::WindowText);
    QPalette notePalette = m_ui->EvMemo->palette();
    notePalette.setColor(QPalette::Base, notePalette.color(QPalette::Button));
    m_ui->EvMemo->setPalette(notePalette);
    // A text area's inner margin is a pixel or two, not Qt's four, which would
    // take the room of a line from the note.
    m_ui->EvMemo->document()->setDocumentMargin(2);
    // A read-only text area ignores Enter, which would then reach the default
    // button; while the note has the focus, Enter must not close the box.
    m_ui->EvMemo->installEventFilter(this);

    connect(m_ui->OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->URLLabel, &LinkLabel::clicked, this,
            m_boundary.guard([this] { URLLabelClick(); }));
    connect(m_ui->EmailLabel, &LinkLabel::clicked, this,
            m_boundary.guard([this] { EmailLabelClick(); }));

    m_ui->OkButton->setFocus();
}

TaboutForm::~TaboutForm() = default;

void TaboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system (a restore after
    // minimising), not from the box being shown.
    if (event->spontaneous())
        return;
    services::centreOnScreen(*this);
    m_boundary.run([this] {
        FormShow();
        placeTexts();
    });
}

void TaboutForm::keyPressEvent(QKeyEvent *event)
{
    // The box closes by OK (a click or Enter) or the close box only; QDialog
    // would otherwise reject it on Esc.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TaboutForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->EvMemo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TaboutForm::placeTexts()
{
    // The design leaves 6 pixels between "E-Mail:" and the address; a font
    // wider than the design's would otherwise run the two together.
    m_ui->MailLabel->adjustSize();
    const int emailLeft = std::max(m_ui->EmailLabel->x(), m_ui->MailLabel->geometry().right() + 7);
    m_ui->EmailLabel->move(emailLeft, m_ui->EmailLabel->y());
    // Labels size themselves to their text; a text wider than the panel has
    // room for, or a note longer than its area, is set narrower or smaller.
    fitTexts(*this);
    // Only an address longer than any such font fits is shown cut, whole in
    // its tool tip; a click opens it whole all the same.
    const int panelRight = m_ui->AboutPanel->contentsRect().right();
    for (LinkLabel *link : {m_ui->EmailLabel, m_ui->URLLabel}) {
        link->setToolTip(link->text());
        if (link->geometry().right() > panelRight)
            link->resize(panelRight - link->x() + 1, link->height());
    }
}

void TaboutForm::FormShow()
{
    m_ui->TitelLabel->setText(m_designTitle + u' ' + product::version.toString() + u" (" +
                              product::versionStamp.toString() + u')');
}

void TaboutForm::URLLabelClick()
{
    m_shell.open(product::homePageAddress());
}

void TaboutForm::EmailLabelClick()
{
    m_shell.open(u"mailto:" + product::contactEmail.toString());
}

} // namespace cellwright::ui
