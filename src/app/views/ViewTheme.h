#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The platform look in one place: the text styles as fonts, the named colours from the
// application palette, and the light or dark scheme read from the window colour.
// Every property follows a change of the application palette.
class ViewTheme : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KorvaneTheme)
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY changed)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY changed)
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor orangeText READ orangeText NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)

public:
    explicit ViewTheme(QObject *parent = nullptr);

    // Dark when the palette's window colour is darker than mid-grey.
    bool isDark() const;
    QColor primary() const;
    QColor secondary() const;
    QColor accent() const;
    QColor windowBackground() const;
    QColor controlBackground() const;
    QColor separator() const;
    QColor red() const;
    QColor orange() const;
    // Orange for small text: the same hue, dark enough in the light scheme to read on the
    // window (4.5:1).
    QColor orangeText() const;
    QColor green() const;

    // A text style ("title", "title2", "title3", "headline", "body", "callout",
    // "subheadline", "footnote", "caption"), optionally with another weight.
    Q_INVOKABLE QFont textStyle(const QString &style, int weight = -1) const;
    // The system font at a size in points (pixels here) and a weight.
    Q_INVOKABLE QFont systemFont(int size, int weight = QFont::Normal) const;
    // A colour at an opacity.
    Q_INVOKABLE QColor opacity(const QColor &color, qreal opacity) const;
    // The drop zone's fill for the current scheme.
    Q_INVOKABLE QColor dropTargetBackground(bool isTargeted) const;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
