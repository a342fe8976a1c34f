# Interval 100: 50 slices of 2 ms. Delay 400: 50 slices of 8 ms.
interval 100
delay 400
at 7 send 12
at 905 send 92
run 1000
---
7 post 45 80 1 65
7 post 45 20000 1 65
7 pulse
407 post 45 80 1 65
407 post 45 20000 1 65
407 pulse
507 post 45 80 1 65
507 post 45 20000 1 65
507 pulse
607 post 45 80 1 65
607 post 45 20000 1 65
607 pulse
707 post 45 80 1 65
707 post 45 20000 1 65
707 pulse
807 post 45 80 1 65
807 post 45 20000 1 65
807 pulse
