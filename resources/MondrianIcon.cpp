#include "MondrianIcon.h"

#include "mondrian.xpm"

wxIcon MondrianIcon() {
    return wxIcon(mondrian_xpm);
}
