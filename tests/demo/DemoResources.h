// Resource ids of the demo program beside those the small-window base loads itself.
#pragma once

#define IDI_DEMO_PIN 301
#define IDI_DEMO_MENU 302
#define IDI_DEMO_CLOSE 303
#define IDR_DEMO_MENU 222
