# Interval 100: 50 slices of 2 ms. Delay 400: 50 slices of 8 ms.
interval 100
delay 400
at 7 send 12
at 905 send 92
run 1000
---
12 post 45 80 1 65
12 post 45 20000 1 65
12 pulse
412 post 45 80 1 65
412 post 45 20000 1 65
412 pulse
512 post 45 80 1 65
512 post 45 20000 1 65
512 pulse
612 post 45 80 1 65
612 post 45 20000 1 65
612 pulse
712 post 45 80 1 65
712 post 45 20000 1 65
712 pulse
812 post 45 80 1 65
812 post 45 20000 1 65
812 pulse
