#pragma once

#include <QApplication>
#include <QPointer>

namespace borvik {

// Puts one event filter of kind `Filter` on the whole program, owned by the
// application; again only once the application that held it is gone.
template <typename Filter>
void InstallProgramFilterOnce()
{
    static QPointer<Filter> filter;
    if (filter || !qApp)
        return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace borvik
