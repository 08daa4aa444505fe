#pragma once
// The six 16 x 16 symbols of the event kinds, by image index (EventIcon).

#include <QIcon>

namespace fv {

QIcon eventIcon(int index);

}  // namespace fv
