//! In a 2015-edition crate a `use` path starts at the crate root, so
//! `use velk::Velkable;` needs `extern crate velk;` there; with it, every
//! module derives as in a later edition.

extern crate velk;

pub mod records {
    use velk::{Velkable, Wrapper};

    #[derive(Velkable, Debug, PartialEq)]
    pub struct Point {
        pub x: i32,
        pub y: i32,
    }

    #[derive(Velkable)]
    pub struct Record<'data> {
        pub name: &'data str,
        pub tags: Vec<&'data str>,
    }

    #[derive(Velkable)]
    #[velk(prove_covariance_manually)]
    pub struct Table<'data, T> {
        pub title: &'data str,
        pub rows: Wrapper<'data, T>,
    }
}

#[cfg(test)]
mod tests {
    use records::{Point, Record, Table};
    use velk::{Velkable, Wrapper};

    #[test]
    fn every_form_derives_and_shortens() {
        assert_eq!(Point { x: 1, y: 2 }.transform_owned(), Point { x: 1, y: 2 });

        let local = String::from("local");
        let stored: Record<'static> = Record { name: "stored", tags: vec!["kept"] };
        let mut record = stored.transform_owned();
        record.tags.push(&local);
        assert_eq!(record.tags, ["kept", "local"]);

        static ROWS: [u32; 2] = [1, 2];
        let table = Table { title: "t", rows: Wrapper::Borrowed(&ROWS) };
        let short: Table<u32> = table.transform_owned();
        assert_eq!((short.title, short.rows.as_slice()), ("t", &ROWS[..]));
    }
}
