// The main window's controls: the generated form and what it cannot say.
#include "client/ui/Main.h"

#include "ui_Main.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Passwords show one "*" per character, whatever the style's own bullet.
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Lives as long as the application, which outlives every window using it.
QStyle* starPasswordStyle()
{
    static QStyle* style = [] {
        auto* s = new StarPasswordStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

// The list's rows are 13 pixels high.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(13);
        return size;
    }
};

// The two glyphs of the connect button: a red stop mark to disconnect
// and a green arrow to connect.
QIcon drawGlyph(bool connect)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (connect) {
        painter.setBrush(QColor(0, 150, 0));
        painter.setPen(Qt::NoPen);
        const QPointF arrow[] = {{3, 3}, {13, 8}, {3, 13}};
        painter.drawPolygon(arrow, 3);
    } else {
        painter.setBrush(QColor(200, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(3, 3, 10, 10), 2, 2);
    }
    return QIcon(pixmap);
}

void makeBlueBold(QToolButton* button)
{
    // Blue only while enabled, so a disabled button still looks disabled.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::blue);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::blue);
    button->setPalette(palette);
}

// A button that changes its caption keeps the width of the widest, so the
// controls beside it stay where they are.
void keepWidestCaption(QToolButton* button, const QStringList& captions)
{
    const QString shown = button->text();
    int width = 0;
    for (const QString& caption : captions) {
        button->setText(caption);
        width = std::max(width, button->sizeHint().width());
    }
    button->setText(shown);
    button->setMinimumWidth(width);
}

// A word-wrapped label as narrow as it can be in two lines, so the edits
// beside it get the room.
void wrapInTwoLines(QLabel* label)
{
    const QFontMetrics fm(label->font());
    const QString text = label->text();
    int width = fm.horizontalAdvance(text) / 2;
    while (fm.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, text).height() > 5 * fm.lineSpacing() / 2)
        ++width;
    label->setFixedWidth(width + 1);
}

} // namespace

void TMainForm::SetupControls()
{
    form_->setupUi(this);

    imglist = {drawGlyph(false), drawGlyph(true)};
    form_->btnConect->setIcon(imglist[1]);
    QStyle* s = style();
    form_->btnDemos->setIcon(s->standardIcon(QStyle::SP_ComputerIcon));
    form_->btnSalir->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    form_->btmasinfo->setIcon(s->standardIcon(QStyle::SP_MessageBoxInformation));
    form_->btcambios->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    form_->btnDownload->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    for (QToolButton* button : {form_->btmasinfo, form_->btcambios, form_->btnDownload})
        makeBlueBold(button);
    setWindowIcon(s->standardIcon(QStyle::SP_DriveNetIcon));

    wrapInTwoLines(form_->Label1);
    // A whole serial number (five letters and three groups of four) in its
    // bold face, plus the edit's frame and margins; the e-mail and the
    // password take the rest of the group.
    form_->edNumSerie->setMinimumWidth(
        QFontMetrics(form_->edNumSerie->font()).horizontalAdvance("CONTA-0000-0000-0000") + 12);
    keepWidestCaption(form_->btnConect, {QStringLiteral("&Conectar"), QStringLiteral("&Desconectar")});
    keepWidestCaption(form_->btnDemos, {QStringLiteral("&Versiones de demostración"), QStringLiteral("&Desconectar")});
    form_->edPassword->setStyle(starPasswordStyle());
    form_->lbProg->setItemDelegate(new FixedRowDelegate(form_->lbProg));
    form_->cbhttp->hide();

    connect(form_->btnConect, &QToolButton::clicked, this, &TMainForm::btnConectClick);
    connect(form_->btnDemos, &QToolButton::clicked, this, &TMainForm::btnDemosClick);
    connect(form_->btnSalir, &QToolButton::clicked, this, &TMainForm::btnSalirClick);
    connect(form_->btnDownload, &QToolButton::clicked, this, &TMainForm::btnDownloadClick);
    connect(form_->btmasinfo, &QToolButton::clicked, this, &TMainForm::btmasinfoClick);
    connect(form_->btcambios, &QToolButton::clicked, this, &TMainForm::btcambiosClick);
    // Like a click handler, it also runs when the program ticks the box.
    connect(form_->cbhttp, &QCheckBox::toggled, this, &TMainForm::cbhttpClick);
    // A row chosen by mouse or keys; emptying the list is no click.
    connect(form_->lbProg, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lbProgClick();
    });

    form_->lbProg->setFocus();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
