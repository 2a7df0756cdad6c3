#include "host/test_host.hpp"
