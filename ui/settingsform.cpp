#include "ui/settingsform.h"

#include "services/errorboundary.h"
#include "services/screenplacement.h"
#include "ui/textfit.h"
#include "ui_settingsform.h"

#include <QKeyEvent>

namespace cellwright::ui {

namespace {
const std::string kSemicolon = ";";
const std::string kTab = "\t";
const std::string kPipe = "|";
} // namespace

TsettingsForm::TsettingsForm(const settings::Settings &settings, services::ErrorBoundary &boundary,
                             QWidget *owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::settingsForm>()), m_settings(settings),
      m_boundary(boundary)
{
    m_ui->setupUi(this);

    // A fixed single border with the system menu and the close box only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // Every caption whole, but RadioDelimiter's: no font fits "Custom" into
    // its 17 pixels, and the design shows only its circle.
    fitTexts(*this);

    // Of the radio group only the checked button is a tab stop, as in the
    // design's platform; Qt would otherwise enter the group at its first
    // button. A click still gives any of them the focus.
    for (QRadioButton *radio :
         {m_ui->RadioSemicolon, m_ui->RadioTab, m_ui->RadioDelimiter, m_ui->RadioPipe}) {
        const auto followCheck = [radio](bool checked) {
            radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        };
        followCheck(radio->isChecked());
        connect(radio, &QRadioButton::toggled, this, followCheck);
    }

    connect(m_ui->okButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(m_ui->cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(m_ui->delimiterEdit, &QLineEdit::textChanged, this,
            m_boundary.guard([this] { dropFromZeroCharacter(); }));
}

TsettingsForm::~TsettingsForm() = default;

bool TsettingsForm::isSemicolonChecked() const
{
    return m_ui->RadioSemicolon->isChecked();
}

bool TsettingsForm::isTabChecked() const
{
    return m_ui->RadioTab->isChecked();
}

bool TsettingsForm::isPipeChecked() const
{
    return m_ui->RadioPipe->isChecked();
}

bool TsettingsForm::isCustomChecked() const
{
    return m_ui->RadioDelimiter->isChecked();
}

std::string TsettingsForm::customDelimiter() const
{
    const QString text = m_ui->delimiterEdit->text();
    // OK without a change keeps the delimiter byte for byte.
    if (m_shownDelimiter && text == *m_shownDelimiter)
        return m_settings.delimiter;
    return text.toStdString();
}

bool TsettingsForm::isCopyConfirmationDisabled() const
{
    return m_ui->copyConfCheckBox->isChecked();
}

bool TsettingsForm::isAnnounceSpansChecked() const
{
    return m_ui->announceSpansCheckBox->isChecked();
}

bool TsettingsForm::isCleanCellsChecked() const
{
    return m_ui->cleanCellsCheckBox->isChecked();
}

bool TsettingsForm::isQuoteCellsChecked() const
{
    return m_ui->quoteCellsCheckBox->isChecked();
}

void TsettingsForm::reject()
{
    done(mrCancel);
}

void TsettingsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system (a restore after
    // minimising), not from the dialog being shown.
    if (event->spontaneous())
        return;
    services::centreOnScreen(*this);
    m_boundary.run([this] { FormShow(); });
}

void TsettingsForm::keyPressEvent(QKeyEvent *event)
{
    // No button is the cancel button, so Esc leaves the dialog open; QDialog
    // would otherwise reject it on Esc.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TsettingsForm::FormShow()
{
    const std::string &delimiter = m_settings.delimiter;
    if (delimiter == kSemicolon) {
        m_ui->RadioSemicolon->setChecked(true);
    } else if (delimiter == kTab) {
        m_ui->RadioTab->setChecked(true);
    } else if (delimiter == kPipe) {
        m_ui->RadioPipe->setChecked(true);
    } else {
        m_ui->RadioDelimiter->setChecked(true);
        m_ui->delimiterEdit->setText(QString::fromStdString(delimiter));
        m_shownDelimiter = m_ui->delimiterEdit->text();
    }
    m_ui->copyConfCheckBox->setChecked(m_settings.disCopyConf);
    m_ui->announceSpansCheckBox->setChecked(m_settings.announceSpans);
    m_ui->cleanCellsCheckBox->setChecked(m_settings.cleanCells);
    m_ui->quoteCellsCheckBox->setChecked(m_settings.quoteCells);
}

// A delimiter never holds a zero byte: a pasted text is taken up to its
// first zero character, and the box shows what will be used.
void TsettingsForm::dropFromZeroCharacter()
{
    const QString text = m_ui->delimiterEdit->text();
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    if (zero >= 0)
        m_ui->delimiterEdit->setText(text.left(zero));
}

} // namespace cellwright::ui
