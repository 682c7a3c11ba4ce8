-- A small shop of our own: 8 customers, 12 products in 3 categories and
-- 100,000 orders over the years 2023 and 2024. The rows come from fixed
-- arithmetic (no randomness), so every run builds the same database.
-- Used by the data-packet report tests and the report benchmark; run it
-- with sqlite3 (or sqlite3_exec) on an empty database.
create table customers(id integer primary key, name text, region text);
insert into customers values
  (1, 'Ann & Sons', 'North'), (2, 'Baker Ltd', 'North'), (3, 'Cole <Co>', 'South'), (4, 'Dale Works', 'South'),
  (5, 'Eden Farm', 'North'), (6, 'Frost AG', 'East'), (7, 'Gale Inc', 'East'), (8, 'Hill & Dale', 'South');
create table products(id integer primary key, name text, category text, price real);
insert into products values
  (1, 'Bolt', 'Parts', 0.25), (2, 'Nut', 'Parts', 0.1), (3, 'Gear', 'Parts', 7.5), (4, 'Spring', 'Parts', 1.2),
  (5, 'Hammer', 'Tools', 14.9), (6, 'Saw', 'Tools', 22), (7, 'Drill', 'Tools', 89), (8, 'Pliers', 'Tools', 9.95),
  (9, 'Red', 'Paint', 12.5), (10, 'Blue', 'Paint', 12.5), (11, 'White', 'Paint', 9.9), (12, 'Primer', 'Paint', 7.25);
create table orders(id integer primary key, customer_id integer, product_id integer, qty integer, order_date text,
                    amount real);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)
insert into orders
  select i, 1 + (i * 7 + i / 13) % 8, p.id, 1 + (i * 31) % 9, date('2023-01-01', '+' || ((i * 17) % 731) || ' days'),
         round((1 + (i * 31) % 9) * p.price, 2)
  from n join products p on p.id = 1 + (i * 13 + i / 8) % 12;
create index orders_customer on orders(customer_id);
