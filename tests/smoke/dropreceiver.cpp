// A window of another program that takes what is dropped on it, as a text
// editor would: it prints each drop's text on one line, "dropped:" and the
// text with line breaks as \n, and takes it as a copy or a move.
//
// Usage: drop_receiver copy|move
// Prints "ready" once its window shows, titled "Drop here".

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <cstdio>

namespace {

class DropTarget final : public QWidget
{
public:
    explicit DropTarget(Qt::DropAction action) : m_action(action)
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Drop here"));
        resize(300, 200);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { accept(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { accept(event); }
    void dropEvent(QDropEvent *event) override
    {
        QString text = event->mimeData()->text();
        text.replace(u'\n', QStringLiteral("\\n"));
        std::printf("dropped:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
        accept(event);
    }

private:
    void accept(QDropEvent *event)
    {
        if (!event->mimeData()->hasText() || !(event->possibleActions() & m_action)) {
            event->ignore();
            return;
        }
        event->setDropAction(m_action);
        event->accept();
    }

    Qt::DropAction m_action;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: drop_receiver copy|move");
    DropTarget target(qstrcmp(argv[1], "move") == 0 ? Qt::MoveAction : Qt::CopyAction);
    target.show();
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
